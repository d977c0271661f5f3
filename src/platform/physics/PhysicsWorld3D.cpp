/*
 * Finds which box and sphere colliders overlap, pair by pair, and reports trigger overlaps to
 * their objects as enter, stay and exit hooks. Colliders register and leave through their own
 * enable and disable hooks. Each fixed step takes the world shapes, builds a list of touching
 * pairs sorted by key, merges it with the last step's list into events, and only then runs hooks.
 * A collider that leaves takes its pairs out of the touching list and queues the exits owed, which
 * flush delivers. Ray casts walk the same collider list but work out shapes afresh, so they do not
 * depend on a step having run.
 */
#include "platform/physics/PhysicsWorld3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/detail/BodyRecord.h"

namespace lapida {

namespace {
// The most recently made world, or null once that one is destroyed.
PhysicsWorld3D* gWorld3D = nullptr;

float dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A world point in a box's own frame (centre at the origin, axes along its sides).
Vec3 toBox(const WorldShape3D& box, Vec3 p) {
    const Vec3 d = p - box.center;
    return {d.x * box.cosR + d.y * box.sinR, -d.x * box.sinR + d.y * box.cosR, d.z};
}
// Directions are turned but not shifted by the centre, so a unit direction stays unit and a
// distance found in the box's frame holds in the world.
Vec3 dirToBox(const WorldShape3D& box, Vec3 d) {
    return {d.x * box.cosR + d.y * box.sinR, -d.x * box.sinR + d.y * box.cosR, d.z};
}
Vec3 dirFromBox(const WorldShape3D& box, Vec3 d) {
    return {d.x * box.cosR - d.y * box.sinR, d.x * box.sinR + d.y * box.cosR, d.z};
}

// Fills the bounds of a box from its centre, half sizes and turn, so those must be set first. Half
// sizes 2 and 1 turned by 90 degrees give ex = 1 and ey = 2. A turn about z leaves the z extent as
// it is.
void finishBox(WorldShape3D& s) {
    const float ex = std::fabs(s.cosR) * s.half.x + std::fabs(s.sinR) * s.half.y;
    const float ey = std::fabs(s.sinR) * s.half.x + std::fabs(s.cosR) * s.half.y;
    s.aabbMin = {s.center.x - ex, s.center.y - ey, s.center.z - s.half.z};
    s.aabbMax = {s.center.x + ex, s.center.y + ey, s.center.z + s.half.z};
}

// Strict comparisons: bounds that merely share a face do not overlap, as in the exact tests below.
bool aabbOverlap(const WorldShape3D& a, const WorldShape3D& b) {
    return a.aabbMin.x < b.aabbMax.x && b.aabbMin.x < a.aabbMax.x && a.aabbMin.y < b.aabbMax.y &&
           b.aabbMin.y < a.aabbMax.y && a.aabbMin.z < b.aabbMax.z && b.aabbMin.z < a.aabbMax.z;
}

// Clamping the centre into the box gives the box's nearest point to it. With half sizes of 1 and a
// centre at x = 3, that point is x = 1, so a radius of 2 only touches and does not count. A centre
// inside the box gives distance 0.
bool sphereBox(const WorldShape3D& s, const WorldShape3D& box) {
    const Vec3 p = toBox(box, s.center);
    const Vec3 q{std::clamp(p.x, -box.half.x, box.half.x), std::clamp(p.y, -box.half.y, box.half.y),
                 std::clamp(p.z, -box.half.z, box.half.z)};
    const Vec3 d = p - q;
    return dot3(d, d) < s.radius * s.radius;
}

// Two boxes turned about z: separated along z, or along one of the four side axes in xy.
bool boxBox(const WorldShape3D& a, const WorldShape3D& b) {
    if (!(a.center.z - a.half.z < b.center.z + b.half.z && b.center.z - b.half.z < a.center.z + a.half.z)) return false;
    const Vec2 axes[4] = {{a.cosR, a.sinR}, {-a.sinR, a.cosR}, {b.cosR, b.sinR}, {-b.sinR, b.cosR}};
    const Vec2 d{b.center.x - a.center.x, b.center.y - a.center.y};
    // Half the width of a box's shadow on an axis. Two unturned boxes of half size 1 with centres
    // 2 apart on x have shadows that just meet (2 >= 1 + 1), which counts as separated.
    auto radius = [](const WorldShape3D& s, Vec2 axis) {
        return s.half.x * std::fabs(Vec2::dot(axis, {s.cosR, s.sinR})) +
               s.half.y * std::fabs(Vec2::dot(axis, {-s.sinR, s.cosR}));
    };
    for (Vec2 axis : axes)
        if (std::fabs(Vec2::dot(d, axis)) >= radius(a, axis) + radius(b, axis)) return false;
    return true;
}

// The cheap bounds test comes first, so distant pairs never reach the exact tests.
bool overlap(const WorldShape3D& a, const WorldShape3D& b) {
    if (!aabbOverlap(a, b)) return false;
    if (a.sphere && b.sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return dot3(d, d) < r * r;
    }
    if (a.sphere) return sphereBox(a, b);
    if (b.sphere) return sphereBox(b, a);
    return boxBox(a, b);
}

// Entry distance of a ray (unit dir) into a shape; false when missed or starting inside.
bool rayShape(const WorldShape3D& s, Vec3 o, Vec3 d, float& t, Vec3& normal) {
    if (s.sphere) {
        const Vec3 m = o - s.center;
        // With a unit direction the quadratic's leading term is 1. From x = -5 towards +x at a
        // sphere of radius 1 at the origin: b = -5, c = 24, disc = 1, so t = 5 - 1 = 4. A positive
        // b from outside means the sphere lies behind.
        const float b = dot3(m, d);
        const float c = dot3(m, m) - s.radius * s.radius;
        if (c <= 0) return false;  // inside
        if (b > 0) return false;
        const float disc = b * b - c;
        if (disc < 0) return false;
        t = -b - std::sqrt(disc);
        const Vec3 p = o + d * t - s.center;
        const float l = p.length();
        normal = l > 0 ? p * (1.0f / l) : Vec3{0, 0, -1};
        return true;
    }
    const Vec3 lo = toBox(s, o);
    const Vec3 ld = dirToBox(s, d);
    const float ov[3] = {lo.x, lo.y, lo.z}, dv[3] = {ld.x, ld.y, ld.z}, hv[3] = {s.half.x, s.half.y, s.half.z};
    // The ray is cut by the box's three pairs of faces in turn: tmin is the latest entry, tmax the
    // earliest exit, and the box is missed once entry comes after exit. The axis of the latest
    // entry is the face that was hit.
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, so the ray either stays between
        // them or misses.
        if (std::fabs(dv[i]) < 1e-12f) {
            if (ov[i] <= -hv[i] || ov[i] >= hv[i]) return false;
            continue;
        }
        float t1 = (-hv[i] - ov[i]) / dv[i], t2 = (hv[i] - ov[i]) / dv[i];
        float sg = -1;  // entering through the low face
        // Travelling towards the negative side, the high face is met first. From 5 towards -1 with
        // half size 1, t1 = 6 and t2 = 4 trade places and the normal points to +.
        if (t1 > t2) {
            std::swap(t1, t2);
            sg = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = sg;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // A negative entry also covers a box wholly behind the origin. Starting exactly on a face and
    // heading in gives a hit at distance 0.
    if (axis < 0 || tmin < 0) return false;  // inside (or degenerate)
    t = tmin;
    Vec3 n{};
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    normal = dirFromBox(s, n);
    return true;
}

// One key for a pair in either order, with the smaller id in the high half: ids 7 and 3 both ways
// give 3 above, 7 below. Sorting by it orders pairs by registration.
std::uint64_t key3(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}
}  // namespace

// ------------------------------------------------------------------ colliders

Collider3D::~Collider3D() {
    // Silent, because an object in its destructor must not be queued for a later hook. The call is
    // still needed, as the world's lists hold plain pointers.
    if (registered_ && world_) world_->remove(this, true);
}

void Collider3D::onEnable() {
    if (registered_) return;
    // With no world the collider stays unregistered; a world made later does not look for
    // colliders already enabled.
    if (PhysicsWorld3D* w = PhysicsWorld3D::current()) w->add(this);
}

void Collider3D::onDisable() {
    if (registered_ && world_) world_->remove(this, false);
}

void Collider3D::onDestroy() {
    // Delivers the exits an earlier removal queued for this collider, while there is still an
    // object to hand to the hooks.
    if (PhysicsWorld3D* w = PhysicsWorld3D::current()) w->flushExitsFor(this);
}

WorldShape3D BoxCollider3D::worldShape() const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    WorldShape3D w;
    w.center = t.transformPoint(center);
    // The absolute value keeps half sizes positive under a mirroring scale: size 2 at scale -3
    // gives a half size of 3.
    w.half = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
    const float r = t.rotation() * kDeg2Rad;
    w.cosR = std::cos(r);
    w.sinR = std::sin(r);
    finishBox(w);
    return w;
}

WorldShape3D SphereCollider3D::worldShape() const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    WorldShape3D w;
    w.sphere = true;
    w.center = t.transformPoint(center);
    // A sphere cannot stretch unevenly, so the largest axis scale wins: radius 0.5 at scale (1, 2,
    // -3) becomes 1.5.
    w.radius = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    w.aabbMin = w.center - Vec3{w.radius, w.radius, w.radius};
    w.aabbMax = w.center + Vec3{w.radius, w.radius, w.radius};
    return w;
}

GameObject* RaycastHit3D::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

bool Physics3D::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit3D* hit, std::uint32_t layerMask) {
    // Cleared up front, so a miss or an absent world leaves no stale hit behind.
    if (hit) *hit = {};
    PhysicsWorld3D* w = PhysicsWorld3D::current();
    return w && w->raycast(origin, dir, maxDistance, hit, layerMask);
}

// ------------------------------------------------------------------ the world

PhysicsWorld3D::PhysicsWorld3D() {
    if (gWorld3D) Log::warning("A second 3D collision world was made; the newest one is current");
    gWorld3D = this;
}

PhysicsWorld3D::~PhysicsWorld3D() {
    if (Engine* e = Engine::tryGet()) e->removeSystem(this);
    // Colliders may outlive the world. Unhooking them here keeps their own disable and destructor
    // from calling into it.
    for (Collider3D* c : colliders_) {
        c->registered_ = false;
        c->world_ = nullptr;
    }
    if (gWorld3D == this) gWorld3D = nullptr;
}

PhysicsWorld3D* PhysicsWorld3D::current() { return gWorld3D; }

void PhysicsWorld3D::add(Collider3D* c) {
    c->world_ = this;
    c->registered_ = true;
    // A fresh id at each registration, appended at the end, keeps the list in id order. A collider
    // disabled and enabled again forms new keys, so its old contacts end and new ones begin.
    c->id_ = ++nextId_;
    colliders_.push_back(c);
}

void PhysicsWorld3D::remove(Collider3D* c, bool silent) {
    std::erase(colliders_, c);
    // Only pairs whose enter was told owe an exit. The queue holds Refs rather than pointers,
    // since the collider may be gone by the time it is flushed. Erasing keeps the rest sorted,
    // which the lookup in fixedStep relies on.
    std::erase_if(touching_, [&](const Pair& p) {
        if (p.a != c && p.b != c) return false;
        if (!silent && p.entered && !unloading_) pending_.push_back({Ref<Collider3D>(p.a), Ref<Collider3D>(p.b)});
        return true;
    });
    c->registered_ = false;
    c->id_ = 0;
}

void PhysicsWorld3D::sceneUnloading() {
    // Stays set until the next fixed step, so colliders removed during the teardown queue nothing
    // either.
    unloading_ = true;
    pending_.clear();
}

void PhysicsWorld3D::flushExitsFor(const Collider3D* c) {
    if (!pending_.empty()) flush(c);
}

// Tells the queued exits, or with `only` just those involving that collider, leaving the others
// queued in order.
void PhysicsWorld3D::flush(const Collider3D* only) {
    // The outermost flush reuses a kept batch; one nested in a callback (a collider destroyed
    // while told its exit) has its own, as the outer one is still being walked.
    std::vector<Pending> nested;
    // Chosen before the depth is raised below; the other way round, the outermost call would never
    // see 0.
    std::vector<Pending>& batch = flushDepth_ == 0 ? flushBatch_ : nested;
    // Lowers the depth on every way out, the early return included.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(flushDepth_);
    // Exit hooks may queue further exits, so the queue is drained in rounds. The cap ends a chain
    // that keeps feeding itself; what is left waits for the next flush.
    for (int round = 0; round < 64 && !pending_.empty(); ++round) {
        batch.clear();
        if (only) {
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->a.get() == only || it->b.get() == only) {
                    batch.push_back(std::move(*it));
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            if (batch.empty()) return;
        } else {
            batch.swap(pending_);  // pending_ takes the batch's spare storage
        }
        for (Pending& p : batch)
            if (p.a && p.b) tell(Kind::Exit, p.a.get(), p.b.get());
    }
    batch.clear();
}

void PhysicsWorld3D::tell(Kind kind, Collider3D* a, Collider3D* b) {
    // Indexed by the value of Kind, so the names must follow its order.
    static const char* const kNames[3] = {"onTriggerEnter3D", "onTriggerStay3D", "onTriggerExit3D"};
    for (int side = 0; side < 2; ++side) {
        Collider3D* self = side == 0 ? a : b;
        Collider3D* other = side == 0 ? b : a;
        // Checked again for each side, because the first side's hooks may have ended either
        // collider.
        if (!self->alive() || !other->alive()) continue;
        GameObject& obj = self->gameObject();
        if (!obj.alive() || !obj.activeInHierarchy() || obj.destroyPending()) continue;
        Engine& engine = obj.engine();
        // By index, with the size read each time round, as a hook may add components and move the
        // list's storage.
        for (std::size_t i = 0; i < obj.components().size(); ++i) {
            Component* comp = obj.components()[i].get();
            if (!comp->alive()) continue;
            engine.safeHook(comp, kNames[static_cast<int>(kind)], [&] {
                switch (kind) {
                    case Kind::Enter: comp->onTriggerEnter3D(*other); break;
                    case Kind::Stay: comp->onTriggerStay3D(*other); break;
                    case Kind::Exit: comp->onTriggerExit3D(*other); break;
                }
            });
            // A hook that deactivates its object silences the object's remaining components.
            if (!obj.activeInHierarchy()) break;
        }
    }
}

void PhysicsWorld3D::fixedStep(float) {
    unloading_ = false;
    // Shapes of this step, then every pair with a trigger and a moving side. The lists are kept
    // between steps, so a step allocates nothing once they have grown.
    shapes_.clear();
    // Index i here matches index i in the collider list; the pair loop counts on it.
    for (Collider3D* c : colliders_) shapes_.push_back(c->worldShape());
    std::vector<Pair>& now = nextTouching_;
    now.clear();
    // Plain pointers for the pair loop (nothing in it changes the lists), so the compiler need
    // not reload the members after each call.
    Collider3D* const* cs = colliders_.data();
    const WorldShape3D* shapes = shapes_.data();
    const std::size_t n = colliders_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Collider3D* a = cs[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            Collider3D* b = cs[j];
            // The cheap rejections come before the shape test. Two non-triggers are skipped as
            // well: this world reports overlaps and pushes nothing apart.
            if (a->isStatic && b->isStatic) continue;
            if (!a->isTrigger && !b->isTrigger) continue;
            if (&a->gameObject() == &b->gameObject()) continue;
            if (!physics_detail::layersTouch(a->gameObject().layer(), b->gameObject().layer())) continue;
            if (!overlap(shapes[i], shapes[j])) continue;
            Pair p;
            p.key = key3(a->id_, b->id_);
            p.a = a->id_ < b->id_ ? a : b;
            p.b = a->id_ < b->id_ ? b : a;
            now.push_back(p);
        }
    }
    std::sort(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });

    events_.clear();
    std::size_t i = 0, j = 0;
    // Merges two sorted lists. Last step's keys 5 and 8 against this step's 8 and 9 give exit 5,
    // stay 8, enter 9.
    while (i < touching_.size() || j < now.size()) {
        if (j == now.size() || (i < touching_.size() && touching_[i].key < now[j].key)) {
            events_.push_back({Kind::Exit, touching_[i++]});
        } else if (i == touching_.size() || now[j].key < touching_[i].key) {
            events_.push_back({Kind::Enter, now[j++]});
        } else {
            // The flag travels with the pair from step to step. A pair that still touches but was
            // never told its enter gets an enter, not a stay.
            now[j].entered = touching_[i].entered;
            events_.push_back({now[j].entered ? Kind::Stay : Kind::Enter, now[j]});
            ++i;
            ++j;
        }
    }
    // Done before any hook runs, so a collider removed by a hook is taken out of the current list.
    // The events hold their own copies of the pairs.
    touching_.swap(now);  // the old list becomes next step's spare
    // Each exit owed is a pair taken out of this list: room for all of them now, in the pending
    // list and in the batch it trades storage with, so a wave of colliders leaving allocates
    // nothing.
    for (std::vector<Pending>* v : {&pending_, &flushBatch_})
        if (v->capacity() < touching_.capacity()) v->reserve(touching_.capacity());

    // Exits owed since the last step go first, so a collider switched off and on again is told its
    // exit before its new enter.
    flush(nullptr);
    for (const Event& ev : events_) {
        if (ev.kind == Kind::Exit) {
            tell(Kind::Exit, ev.pair.a, ev.pair.b);
        } else {
            // An earlier hook may have removed this pair, so it is looked up again by key, and its
            // event is dropped when it is gone.
            auto it = std::lower_bound(touching_.begin(), touching_.end(), ev.pair.key,
                                       [](const Pair& p, std::uint64_t k) { return p.key < k; });
            if (it == touching_.end() || it->key != ev.pair.key) continue;
            // Set before the hooks, so that if one of them removes a collider the exit is owed.
            // The pointers are copied out because such a removal shifts the list under the
            // iterator.
            it->entered = true;
            Collider3D* a = it->a;
            Collider3D* b = it->b;
            tell(ev.kind, a, b);
        }
        // Exits caused by these hooks are told before the next event.
        if (!pending_.empty()) flush(nullptr);
    }
}

bool PhysicsWorld3D::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit3D* hit,
                             std::uint32_t layerMask) const {
    const float len = dir.length();
    // Written as negations so that NaN is refused too, along with a zero direction.
    if (!(len > 1e-12f) || !(maxDistance > 0)) return false;
    const Vec3 d = dir * (1.0f / len);
    Collider3D* best = nullptr;
    float bestT = maxDistance;
    Vec3 bestN{};
    for (Collider3D* c : colliders_) {
        if (!(layerMask & layerBit(c->gameObject().layer()))) continue;
        if (c->isTrigger && !Physics3D::queriesHitTriggers) continue;
        float t = 0;
        Vec3 n;
        // The shape comes from the transform as it is now, not from the last step's list.
        if (!rayShape(c->worldShape(), origin, d, t, n)) continue;
        // A hit exactly at the maximum distance counts. After that only a strictly nearer one
        // replaces it, so on a tie the collider registered first wins.
        if (t <= bestT && (!best || t < bestT)) {
            best = c;
            bestT = t;
            bestN = n;
        }
    }
    if (!best) return false;
    if (hit) {
        hit->collider = best;
        hit->distance = bestT;
        hit->point = origin + d * bestT;
        hit->normal = bestN;
    }
    return true;
}

}  // namespace lapida
