/*
 * Turns world-space shapes into Painter calls in pixels. The camera's view and the scale are taken
 * once in the constructor, so an instance doesn't follow later camera changes. Outlines and
 * circles are built from line(), whose width stays in pixels whatever the zoom.
 */
#include "platform/render/DebugDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Painter.h"

namespace lapida {

// view_ must be initialised before k_, which reads it: a viewport 1000 pixels high over 10 world
// units gives 100 pixels per unit.
DebugDraw::DebugDraw(Painter& painter, const Camera& camera)
    : painter_(painter),
      view_(camera.viewRect()),
      k_(painter.screen().viewport.h / std::max(1e-6f, view_.maxY - view_.minY)) {}

Vec2 DebugDraw::toPixel(Vec2 w) const {
    const PixelRect& vp = painter_.screen().viewport;
    // World y grows upward and pixel y downward, so y is measured from the view's top edge.
    return {vp.x + (w.x - view_.minX) * k_, vp.y + (view_.maxY - w.y) * k_};
}

void DebugDraw::line(Vec2 a, Vec2 b, Color c, float width) {
    painter_.line(toPixel(a), toPixel(b), width, c);
}

void DebugDraw::rect(const WorldRect& r, Color c, float width) {
    line({r.minX, r.minY}, {r.maxX, r.minY}, c, width);
    line({r.maxX, r.minY}, {r.maxX, r.maxY}, c, width);
    line({r.maxX, r.maxY}, {r.minX, r.maxY}, c, width);
    line({r.minX, r.maxY}, {r.minX, r.minY}, c, width);
}

void DebugDraw::fillRect(const WorldRect& r, Color c) {
    Vec2 a = toPixel({r.minX, r.maxY}), b = toPixel({r.maxX, r.minY});
    painter_.fill({a.x, a.y, b.x - a.x, b.y - a.y}, c);
}

void DebugDraw::circle(Vec2 o, float radius, Color c, int segments) {
    segments = std::max(6, segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = 360.0f * i / segments, a1 = 360.0f * (i + 1) / segments;
        line(o + Vec2::fromAngleDeg(a0) * radius, o + Vec2::fromAngleDeg(a1) * radius, c);
    }
}

void DebugDraw::text(Vec2 at, const std::string& s, Color c) {
    // At a scale of 0.5 the size would be 7 pixels, so the minimum of 8 applies.
    TextLayoutKey key{s, FontStyle::Normal,
                      std::max(8, static_cast<int>(std::lround(14 * painter_.screen().scale)))};
    Vec2 p = toPixel(at);
    painter_.text(key, {p.x, p.y, 0, 0}, TextAlign::UpperLeft, c);
}

}  // namespace lapida
