/*
 * Connects colliders to the 2D physics world and turns their shapes into convex pieces. Enabling
 * and disabling add and remove the collider, while setters store a value and call shapeChanged,
 * which makes the world rebuild a registered collider. Each buildPieces places its shape in the
 * body's frame through ShapeFrame2D::apply and appends to `out`, adding nothing when the shape is
 * too thin. Polygons are cleaned first, then added whole, cut into fans or triangulated.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/detail/BodyRecord.h"

namespace lapida {

namespace {
// Below these a shape is too thin for the solver (Box2D welds points closer than its slop).
constexpr float kMinExtent = 0.005f;
constexpr float kMinEdge = 0.01f;
constexpr float kMinArea = 1e-4f;
// Box2D's default limit on the vertices of one polygon shape.
constexpr std::size_t kMaxPolygonPoints = 8;

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace formula, positive for counter-clockwise points. The unit square (0,0), (1,0), (1,1),
// (0,1) sums to 0 + 1 + 1 + 0 = 2, giving an area of 1.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += cross(p[i], p[(i + 1) % n]);
    return a * 0.5f;
}

// A clockwise piece has a negative area and fails here too, so callers must settle the winding
// first.
bool goodPiece(const std::vector<Vec2>& p) {
    if (p.size() < 3 || signedArea(p) < kMinArea) return false;
    for (std::size_t i = 0, n = p.size(); i < n; ++i)
        if (Vec2::distance(p[i], p[(i + 1) % n]) < kMinEdge) return false;
    return true;
}

void addPolygon(std::vector<Vec2> p, std::vector<ShapePiece2D>& out) {
    if (!goodPiece(p)) return;
    ShapePiece2D piece;
    piece.points = std::move(p);
    out.push_back(std::move(piece));
}

// Counter-clockwise, without repeated or collinear points; empty when nothing is left.
std::vector<Vec2> cleaned(std::vector<Vec2> p) {
    std::vector<Vec2> q;
    // Compares with the last point kept, not the last one read, so a run of tiny steps cannot slip
    // through. The loop after it does the same across the closing edge.
    for (Vec2 v : p)
        if (q.empty() || Vec2::distance(q.back(), v) >= kMinEdge) q.push_back(v);
    while (q.size() > 1 && Vec2::distance(q.front(), q.back()) < kMinEdge) q.pop_back();
    if (q.size() < 3) return {};
    if (signedArea(q) < 0) std::reverse(q.begin(), q.end());
    bool changed = true;
    while (changed && q.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < q.size(); ++i) {
            const std::size_t n = q.size();
            const Vec2 a = q[(i + n - 1) % n], b = q[i], c = q[(i + 1) % n];
            // This product is twice the area of triangle a, b, c, so a value near zero means b
            // adds no real corner. Removing b gives both neighbours a new edge, which is why the
            // scan starts over.
            if (std::fabs(cross(b - a, c - b)) < 1e-6f) {
                q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    if (q.size() < 3) return {};
    return q;
}

// Expects counter-clockwise points, as cleaned returns them: every corner must then turn strictly
// left.
bool convex(const std::vector<Vec2>& q) {
    for (std::size_t i = 0, n = q.size(); i < n; ++i)
        if (cross(q[(i + 1) % n] - q[i], q[(i + 2) % n] - q[(i + 1) % n]) <= 0) return false;
    return true;
}

// Needs a counter-clockwise triangle. Points on an edge count as inside, so an ear touched by
// another vertex is not clipped.
bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Ear clipping for simple polygons (counter-clockwise). Self-crossing input gives what it
// gives; it never loops forever.
void triangulate(std::vector<Vec2> q, std::vector<ShapePiece2D>& out) {
    std::size_t guard = q.size() * q.size() + 8;
    while (q.size() > 3 && guard-- > 0) {
        const std::size_t n = q.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = q[(i + n - 1) % n], b = q[i], c = q[(i + 1) % n];
            if (cross(b - a, c - b) <= 0) continue;  // reflex
            bool empty = true;
            for (std::size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
                if (insideTriangle(q[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            addPolygon({a, b, c}, out);
            // Dropping b joins a directly to c, leaving a polygon with one point fewer and the
            // same winding for the next round.
            q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    // The last three points are the final triangle: a simple pentagon is clipped twice and ends
    // here, giving three candidates, of which addPolygon skips the too thin ones.
    if (q.size() == 3) addPolygon(q, out);
}
}  // namespace

// ------------------------------------------------------------------ Collider2D

Collider2D::~Collider2D() {
    if (registered_ && world_) world_->removeCollider(this, true);
}

void Collider2D::onEnable() {
    if (registered_) return;
    // Without a current world the collider simply stays unregistered, and the other methods check
    // for that.
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->addCollider(this);
}

void Collider2D::onDisable() {
    if (registered_ && world_) world_->removeCollider(this, false);
}

void Collider2D::onDestroy() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->flushExitsFor(this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return rec_ ? static_cast<const physics_detail::BodyRecord*>(rec_)->rigidbody : nullptr;
}

void Collider2D::shapeChanged() {
    if (registered_ && world_) world_->rebuildCollider(this);
}

void Collider2D::setIsTrigger(bool t) {
    isTrigger = t;
    shapeChanged();
}

void Collider2D::setOffset(Vec2 o) {
    offset = o;
    shapeChanged();
}

// ------------------------------------------------------------------ shapes

void CircleCollider2D::setRadius(float r) {
    radius = r;
    shapeChanged();
}

void CircleCollider2D::buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const {
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, -3)
    // gives 1.5.
    const float r = std::fabs(radius) * std::max(std::fabs(frame.scale.x), std::fabs(frame.scale.y));
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected as
    // well; isfinite then stops infinity.
    if (!(r >= kMinExtent) || !std::isfinite(r)) return;
    ShapePiece2D piece;
    piece.circle = true;
    piece.center = frame.apply(offset);
    piece.radius = r;
    out.push_back(std::move(piece));
}

void BoxCollider2D::setSize(Vec2 s) {
    size = s;
    shapeChanged();
}

void BoxCollider2D::buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const {
    const Vec2 sz = size, at = offset;
    const float hx = std::fabs(sz.x * frame.scale.x) * 0.5f;
    const float hy = std::fabs(sz.y * frame.scale.y) * 0.5f;
    // Both half extents are non-negative, so their sum is finite only if each of them is, barring
    // overflow. A 1 by 1 box at scale (2, 0.005) has hy = 0.0025 and is left out.
    if (!(hx >= kMinExtent && hy >= kMinExtent) || !std::isfinite(hx + hy)) return;
    // These half sizes stay unscaled because apply multiplies by the scale; hx and hy above serve
    // only the size test.
    const Vec2 h = sz * 0.5f;
    std::vector<Vec2> p = {frame.apply(at + Vec2{-h.x, -h.y}), frame.apply(at + Vec2{h.x, -h.y}),
                           frame.apply(at + Vec2{h.x, h.y}), frame.apply(at + Vec2{-h.x, h.y})};
    // A negative scale on one axis mirrors the box and makes its corners clockwise, which
    // goodPiece would reject. Two negative scales keep the winding.
    if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
    addPolygon(std::move(p), out);
}

void PolygonCollider2D::setPoints(std::vector<Vec2> p) {
    points = std::move(p);
    shapeChanged();
}

void PolygonCollider2D::buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const {
    std::vector<Vec2> p;
    p.reserve(points->size());
    const Vec2 at = offset;
    for (Vec2 v : points.get()) {
        // One bad point discards the whole polygon, since leaving out just that point would change
        // the outline.
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
        p.push_back(frame.apply(v + at));
    }
    std::vector<Vec2> q = cleaned(std::move(p));
    if (q.empty()) return;
    // Tested after cleaning, because convex relies on the winding and would fail on collinear
    // points.
    if (!convex(q)) {
        triangulate(std::move(q), out);
        return;
    }
    if (q.size() <= kMaxPolygonPoints) {
        addPolygon(std::move(q), out);
        return;
    }
    // A big convex polygon: fans of up to eight points sharing the first one.
    for (std::size_t k = 1; k + 1 < q.size(); k += kMaxPolygonPoints - 2) {
        // Each fan begins on the last point of the one before, so no gap is left between them.
        // With ten points, k = 1 takes 0 and 1 to 7, then k = 7 takes 0, 7, 8 and 9.
        std::vector<Vec2> chunk{q[0]};
        for (std::size_t j = k; j < q.size() && j <= k + kMaxPolygonPoints - 2; ++j) chunk.push_back(q[j]);
        addPolygon(std::move(chunk), out);
    }
}

}  // namespace lapida
