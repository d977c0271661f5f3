/*
 * Draws antialiased shapes into a float canvas and converts the result to an 8-bit Image. Most
 * shapes supply a signed distance function to cover(), which turns distance into coverage, asks
 * the Paint for a colour and hands both to blendPixel, where the current blend mode decides the
 * mix. Pixels stay premultiplied by alpha until toImage divides it out again. outline and
 * dropShadow work on the alpha already drawn, so they belong after the shapes. The noise functions
 * at the end keep no state: equal arguments give equal values.
 */
#include "content/art/Raster.h"

#include <algorithm>
#include <cmath>

namespace lapida::art {

namespace {

constexpr float kPi = 3.14159265358979f;

void premul(Color c, float out[4]) {
    const float a = c.a / 255.0f;
    out[0] = c.r / 255.0f * a;
    out[1] = c.g / 255.0f * a;
    out[2] = c.b / 255.0f * a;
    out[3] = a;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// h is the position of the nearest point along the segment, clamped to its ends. For (0,0) to
// (10,0), the point (5,3) gives h = 0.5 and distance 3, while (13,4) gives h = 1 and distance 5. A
// segment of no length counts as a point.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    const float l2 = bax * bax + bay * bay;
    const float h = l2 > 0 ? clamp01((pax * bax + pay * bay) / l2) : 0.0f;
    return len(pax - bax * h, pay - bay * h);
}

// Signed distance to a rounded box centred on the origin, negative inside. The box is shrunk by r,
// measured, then grown again, which rounds the corners. With hw = 10, hh = 5, r = 2, the point
// (10,0) gives qx = 2, qy = -3 and a result of 0, right on the edge. r must not exceed hw or hh.
float boxSdf(float px, float py, float hw, float hh, float r) {
    const float qx = std::fabs(px) - (hw - r), qy = std::fabs(py) - (hh - r);
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

struct Bounds {
    float minx, miny, maxx, maxy;
};
// The box round `v` (not empty).
Bounds boundsOf(const std::vector<Vec>& v) {
    Bounds b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (const Vec& q : v) {
        b.minx = std::min(b.minx, q.x);
        b.miny = std::min(b.miny, q.y);
        b.maxx = std::max(b.maxx, q.x);
        b.maxy = std::max(b.maxy, q.y);
    }
    return b;
}

}  // namespace

Paint::Paint(Color c) {
    premul(c, c0_);
}

// Both end colours are premultiplied before mixing, so a transparent end adds no colour of its
// own: halfway from opaque red to transparent black is still pure red at half alpha.
Paint Paint::linear(Vec p0, Color c0, Vec p1, Color c1) {
    Paint p(c0);
    p.kind_ = Kind::Linear;
    premul(c1, p.c1_);
    p.p0_ = p0;
    p.p1_ = p1;
    return p;
}

Paint Paint::radial(Vec centre, float radius, Color inner, Color outer) {
    Paint p(inner);
    p.kind_ = Kind::Radial;
    premul(outer, p.c1_);
    p.p0_ = centre;
    // The floor keeps sample() from dividing by zero.
    p.radius_ = std::max(radius, 0.001f);
    return p;
}

void Paint::sample(float x, float y, float out[4]) const {
    float t = 0;
    switch (kind_) {
        case Kind::Solid:
            for (int i = 0; i < 4; ++i) out[i] = c0_[i];
            return;
        case Kind::Linear: {
            const float dx = p1_.x - p0_.x, dy = p1_.y - p0_.y;
            const float l2 = dx * dx + dy * dy;
            // Projects the point onto the line from p0_ to p1_; beyond either end the end colour
            // holds. If the two points coincide, c0_ is used throughout.
            t = l2 > 0 ? clamp01(((x - p0_.x) * dx + (y - p0_.y) * dy) / l2) : 0.0f;
            break;
        }
        case Kind::Radial:
            t = clamp01(len(x - p0_.x, y - p0_.y) / radius_);
            break;
    }
    for (int i = 0; i < 4; ++i) out[i] = c0_[i] + (c1_[i] - c0_[i]) * t;
}

// Sizes below 1 become 1, so there is at least one pixel. data_ starts zeroed, which means
// transparent, and is sized from w_ and h_, so those must be declared before it in the class.
Canvas::Canvas(int width, int height)
    : w_(std::max(width, 1)), h_(std::max(height, 1)), data_(static_cast<size_t>(w_) * h_ * 4) {}

// Mixes premultiplied colour s, scaled by coverage, into pixel d. Atop scales the source by the
// alpha already there and leaves that alpha alone; Behind fills only the share still transparent;
// Erase uses just the source's alpha.
void Canvas::blendPixel(float* d, const float s[4], float cov) {
    const float sa = s[3] * cov;
    switch (blend_) {
        case Blend::Over:
            for (int i = 0; i < 4; ++i) d[i] = s[i] * cov + d[i] * (1 - sa);
            break;
        case Blend::Atop: {
            const float da = d[3];
            for (int i = 0; i < 3; ++i) d[i] = s[i] * cov * da + d[i] * (1 - sa);
            break;
        }
        case Blend::Behind: {
            const float k = 1 - d[3];
            for (int i = 0; i < 4; ++i) d[i] += s[i] * cov * k;
            break;
        }
        case Blend::Erase:
            for (int i = 0; i < 4; ++i) d[i] *= (1 - sa);
            break;
        case Blend::Add:
            for (int i = 0; i < 3; ++i) d[i] = std::min(d[i] + s[i] * cov, 1.0f);
            d[3] = std::min(d[3] + sa, 1.0f);
            // Premultiplied colour may never exceed alpha.
            for (int i = 0; i < 3; ++i) d[3] = std::max(d[3], d[i]);
            break;
    }
}

// Shared loop behind the shapes. `sdf` returns the distance to the edge in pixels, negative
// inside, and the box must enclose the whole shape, since nothing beyond it is visited except a 1
// px margin for the soft edge.
template <class Sdf>
void Canvas::cover(float x0, float y0, float x1, float y1, const Paint& p, Sdf&& sdf) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 1)));
    const int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1 + 1)));
    const int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1 + 1)));
    float s[4];
    for (int y = iy0; y <= iy1; ++y) {
        const float fy = y + 0.5f;
        for (int x = ix0; x <= ix1; ++x) {
            const float fx = x + 0.5f;
            // Spreads the edge over one pixel, measured at the pixel's centre: distance -0.5 gives
            // full coverage, 0 gives half, 0.5 gives none.
            const float cov = clamp01(0.5f - sdf(fx, fy));
            if (cov <= 0) continue;
            p.sample(fx, fy, s);
            blendPixel(px(x, y), s, cov);
        }
    }
}

// A constant distance of -1 means full coverage everywhere. The paint still goes through the blend
// mode, so a translucent fill mixes with what is there instead of replacing it.
void Canvas::fill(const Paint& p) {
    cover(0, 0, static_cast<float>(w_), static_cast<float>(h_), p,
          [](float, float) { return -1.0f; });
}

void Canvas::circle(float cx, float cy, float r, const Paint& p) {
    cover(cx - r, cy - r, cx + r, cy + r, p,
          [=](float x, float y) { return len(x - cx, y - cy) - r; });
}

void Canvas::ellipse(float cx, float cy, float rx, float ry, const Paint& p, float angle) {
    // m is the larger radius, so the box encloses the ellipse at any angle.
    const float c = std::cos(angle), s = std::sin(angle), m = std::max(rx, ry);
    rx = std::max(rx, 0.01f);
    ry = std::max(ry, 0.01f);
    cover(cx - m, cy - m, cx + m, cy + m, p, [=](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float lx = dx * c + dy * s, ly = -dx * s + dy * c;
        // k0 is 1 on the edge, and dividing by the gradient term k1 turns the excess into an
        // approximate pixel distance. With rx = 7, a point 8 px out along that axis gives 8/7 *
        // 1/7 / (8/49) = 1. At the centre k1 tends to 0, hence the early return below.
        const float k0 = len(lx / rx, ly / ry), k1 = len(lx / (rx * rx), ly / (ry * ry));
        if (k1 < 1e-6f) return -std::min(rx, ry);
        return k0 * (k0 - 1) / k1;
    });
}

void Canvas::rectCentered(float cx, float cy, float w, float h, const Paint& p, float radius,
                          float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The radius is limited to half the shorter side, as boxSdf requires.
    const float hw = w / 2, hh = h / 2, r = std::clamp(radius, 0.0f, std::min(hw, hh));
    // Half the diagonal, so the box still fits after any rotation: 6 by 8 gives 5.
    const float ext = len(hw, hh);
    cover(cx - ext, cy - ext, cx + ext, cy + ext, p, [=](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return boxSdf(dx * c + dy * s, -dx * s + dy * c, hw, hh, r);
    });
}

// With an angle, the rectangle turns about its centre, not about (x, y).
void Canvas::rect(float x, float y, float w, float h, const Paint& p, float radius, float angle) {
    rectCentered(x + w / 2, y + h / 2, w, h, p, radius, angle);
}

// Measuring to the segment gives round ends that reach half the thickness past both points; equal
// points give a dot.
void Canvas::line(float x0, float y0, float x1, float y1, float thickness, const Paint& p) {
    const float hr = thickness / 2;
    cover(std::min(x0, x1) - hr, std::min(y0, y1) - hr, std::max(x0, x1) + hr,
          std::max(y0, y1) + hr, p,
          [=](float x, float y) { return segmentDistance(x, y, x0, y0, x1, y1) - hr; });
}

void Canvas::polyline(std::initializer_list<Vec> pts, float thickness, const Paint& p) {
    std::vector<Vec> v(pts);
    if (v.size() < 2) return;
    const Bounds b = boundsOf(v);
    const float hr = thickness / 2;
    cover(b.minx - hr, b.miny - hr, b.maxx + hr, b.maxy + hr, p, [&](float x, float y) {
        // Taking the nearest segment gives each pixel one coverage value, so translucent paint
        // doesn't darken where segments join, as separate line() calls would.
        float d = 1e9f;
        for (size_t i = 0; i + 1 < v.size(); ++i)
            d = std::min(d, segmentDistance(x, y, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y));
        return d - hr;
    });
}

// r is the middle of the band: r = 7 with thickness 1 covers 6.5 to 7.5.
void Canvas::ring(float cx, float cy, float r, float thickness, const Paint& p) {
    const float ext = r + thickness / 2;
    cover(cx - ext, cy - ext, cx + ext, cy + ext, p,
          [=](float x, float y) { return std::fabs(len(x - cx, y - cy) - r) - thickness / 2; });
}

// Runs from a0 up to a1 in radians with round ends. a1 must not be below a0: `half` would turn
// negative and only the two end dots would remain.
void Canvas::arc(float cx, float cy, float r, float thickness, float a0, float a1, const Paint& p) {
    const float ext = r + thickness / 2;
    const float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
    const float e0x = cx + r * std::cos(a0), e0y = cy + r * std::sin(a0);
    const float e1x = cx + r * std::cos(a1), e1y = cy + r * std::sin(a1);
    cover(cx - ext, cy - ext, cx + ext, cy + ext, p, [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx) - mid;
        // Folds the angle into -pi to pi round the middle of the arc. For a0 = 3, a1 = 4, a point
        // at atan2 = -2.5 gives -6, which folds to about 0.28, inside the half width of 0.5.
        a = std::remainder(a, 2 * kPi);
        if (std::fabs(a) <= half) return std::fabs(len(x - cx, y - cy) - r) - thickness / 2;
        return std::min(len(x - e0x, y - e0y), len(x - e1x, y - e1y)) - thickness / 2;
    });
}

// Distance is to the nearest edge, and the sign comes from counting edges crossed to the right of
// the point, so winding direction doesn't matter. Fewer than three points draw nothing.
void Canvas::polygon(const std::vector<Vec>& v, const Paint& p) {
    if (v.size() < 3) return;
    const Bounds b = boundsOf(v);
    const size_t n = v.size();
    cover(b.minx, b.miny, b.maxx, b.maxy, p, [&](float x, float y) {
        float d2 = 1e18f;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const float wx = x - v[i].x, wy = y - v[i].y;
            const float l2 = ex * ex + ey * ey;
            const float h = l2 > 0 ? clamp01((wx * ex + wy * ey) / l2) : 0.0f;
            const float bx = wx - ex * h, by = wy - ey * h;
            d2 = std::min(d2, bx * bx + by * by);
            // The first test passes only if the edge's ends lie on different sides of y, so the
            // division that follows can't be by zero.
            if ((v[i].y > y) != (v[j].y > y) &&
                x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        const float d = std::sqrt(d2);
        return inside ? -d : d;
    });
}

void Canvas::polygon(std::initializer_list<Vec> pts, const Paint& p) {
    polygon(std::vector<Vec>(pts), p);
}

void Canvas::shape(float x0, float y0, float x1, float y1, const Paint& p,
                   const std::function<float(float, float)>& sdf) {
    cover(x0, y0, x1, y1, p, sdf);
}

void Canvas::plot(int x, int y, Color c, float cov) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float s[4];
    premul(c, s);
    blendPixel(px(x, y), s, clamp01(cov));
}

// Overwrites the pixel, alpha included, whatever the blend mode, whereas plot() blends.
void Canvas::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    premul(c, px(x, y));
}

// Blends with this canvas's mode, not the other's. Parts that fall outside are dropped, so
// negative offsets are allowed.
void Canvas::draw(const Canvas& other, int ox, int oy) {
    for (int y = 0; y < other.h_; ++y) {
        const int dy = oy + y;
        if (dy < 0 || dy >= h_) continue;
        for (int x = 0; x < other.w_; ++x) {
            const int dx = ox + x;
            if (dx < 0 || dx >= w_) continue;
            const float* s = other.px(x, y);
            if (s[3] <= 0) continue;
            blendPixel(px(dx, dy), s, 1.0f);
        }
    }
}

// A copy, so the effects below can change pixels while still reading the alpha from before they
// began.
std::vector<float> Canvas::alphaMap() const {
    std::vector<float> a(static_cast<size_t>(w_) * h_);
    for (size_t i = 0; i < a.size(); ++i) a[i] = data_[i * 4 + 3];
    return a;
}

void Canvas::outline(Color c, float width) {
    if (width <= 0) return;
    const std::vector<float> a = alphaMap();
    const int r = static_cast<int>(std::ceil(width + 0.5f));
    // Offsets with their coverage weight, computed once.
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // Weight falls from 1 to 0 across the last pixel of the width. For width 1.5, a direct
            // neighbour gets 1, a diagonal one about 0.59, and one 2 px away 0.
            const float w =
                clamp01(width + 0.5f - len(static_cast<float>(dx), static_cast<float>(dy)));
            if (w > 0) taps.push_back({dx, dy, w});
        }
    float s[4];
    premul(c, s);
    const Blend saved = blend_;
    // Behind leaves opaque artwork untouched, so the colour appears only round it and under its
    // soft edge. The caller's mode is put back at the end.
    blend_ = Blend::Behind;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float m = 0;
            for (const Tap& t : taps) {
                const int sx = x + t.dx, sy = y + t.dy;
                if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
                // Taking the strongest neighbour instead of a sum widens the shape without
                // building up in corners.
                m = std::max(m, a[static_cast<size_t>(sy) * w_ + sx] * t.w);
                if (m >= 1) break;
            }
            if (m > 0) blendPixel(px(x, y), s, m);
        }
    blend_ = saved;
}

void Canvas::dropShadow(float dx, float dy, float blur, Color c) {
    const std::vector<float> a = alphaMap();
    std::vector<float> sh(a.size(), 0.0f);
    // The shift is rounded to whole pixels; alpha moved off the canvas is lost.
    const int ox = static_cast<int>(std::lround(dx)), oy = static_cast<int>(std::lround(dy));
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const int sx = x - ox, sy = y - oy;
            if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
            sh[static_cast<size_t>(y) * w_ + x] = a[static_cast<size_t>(sy) * w_ + sx];
        }
    // Two separable box blurs approximate a soft gaussian.
    const int r = std::max(0, static_cast<int>(std::lround(blur / 2)));
    // A blur of 8 gives r = 4: each pass averages 9 px, and two passes spread the edge by up to 8
    // px. Below a blur of 1, r is 0 and the shadow stays hard.
    if (r > 0) {
        std::vector<float> tmp(sh.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    float sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int sx = std::clamp(x + k, 0, w_ - 1);
                        sum +=
                            (x + k < 0 || x + k >= w_) ? 0 : sh[static_cast<size_t>(y) * w_ + sx];
                    }
                    // Divides by the full window even at the border, so the outside counts as
                    // empty and the shadow fades there.
                    tmp[static_cast<size_t>(y) * w_ + x] = sum / (2 * r + 1);
                }
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    float sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int sy = y + k;
                        if (sy >= 0 && sy < h_) sum += tmp[static_cast<size_t>(sy) * w_ + x];
                    }
                    sh[static_cast<size_t>(y) * w_ + x] = sum / (2 * r + 1);
                }
        }
    }
    float s[4];
    premul(c, s);
    const Blend saved = blend_;
    blend_ = Blend::Behind;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float m = sh[static_cast<size_t>(y) * w_ + x];
            if (m > 0) blendPixel(px(x, y), s, m);
        }
    blend_ = saved;
}

void Canvas::multiplyAlpha(float f) {
    f = clamp01(f);
    // Colour is premultiplied, so all four channels scale together.
    for (float& v : data_) v *= f;
}

Image Canvas::toImage() const {
    Image img(w_, h_);
    for (size_t i = 0; i < static_cast<size_t>(w_) * h_; ++i) {
        const float* p = &data_[i * 4];
        const float a = clamp01(p[3]);
        uint8_t* o = &img.rgba[i * 4];
        // Alpha that would round to 0 becomes clear black, which also avoids dividing by almost
        // nothing.
        if (a <= 0.5f / 255) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        // Undoes the premultiplication: red 0.25 at alpha 0.5 is 0.25 * 510 = 127.5, stored as
        // 128.
        const float inv = 255.0f / a;
        for (int k = 0; k < 3; ++k)
            o[k] = static_cast<uint8_t>(std::clamp(p[k] * inv, 0.0f, 255.0f) + 0.5f);
        o[3] = static_cast<uint8_t>(a * 255 + 0.5f);
    }
    return img;
}

// Unsigned overflow wraps by definition, so results repeat on every run. Only 24 bits are kept,
// which a float holds exactly, so the result can't round up to 1.
float hash01(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

float valueNoise(float x, float y, int period, uint32_t seed) {
    period = std::max(period, 1);
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    // Wrapping the lattice corners makes the noise repeat every `period` units: with period 2, the
    // cell from 1 to 2 ends on corner 0 again.
    const int x0 = wrap(static_cast<int>(fx)), y0 = wrap(static_cast<int>(fy));
    const int x1 = wrap(x0 + 1), y1 = wrap(y0 + 1);
    // Smoothing flattens the slope at the corners, which hides the lattice lines.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
    const float c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Frequency and period double together, so each finer layer repeats over the same distance as the
// first. Dividing by the summed weights keeps the result in 0..1; this needs at least one octave.
float fbm(float x, float y, int period, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, period, seed + o * 101u);
        norm += amp;
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

}  // namespace lapida::art
