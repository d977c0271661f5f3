/*
 * Computes rectangles on demand by walking up the parents; nothing is cached, so a field change
 * shows in the next query. localRect() applies the anchor rule without scale, toCanvas() composes
 * the scales of the ancestors and the object, and canvasRect() joins the two. The move methods
 * work backwards from canvas units to anchoredPosition.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"

namespace lapida {

// Rectangles that don't meet give zero width or height, never a negative one: spans 0..10 and
// 20..30 give x 20, width 0.
UiRect UiRect::intersect(const UiRect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// An axis with zero scale has no inverse, so it yields 0 instead of dividing.
Vec2 UiXform::inverse(Vec2 p) const {
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(p.x - offset.x, scale.x), div(p.y - offset.y, scale.y)};
}

UiRect UiXform::apply(const UiRect& r) const {
    Vec2 a = apply(r.min()), b = apply(r.max());
    // Corners may swap under a negative scale: 2..6 at scale -1 becomes x -6, width 4.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

UiXform UiXform::scaledAbout(Vec2 pv, Vec2 s) const {
    // p -> pv + (p - pv) * s, then this mapping.
    UiXform out;
    // Keeps the pivot fixed: from the identity, pivot 10 and scale 2 give offset -10, and 10 still
    // maps to 10.
    out.offset = apply(Vec2{pv.x - pv.x * s.x, pv.y - pv.y * s.y});
    out.scale = {scale.x * s.x, scale.y * s.y};
    return out;
}

UiRect RectTransform::canvasBounds() {
    return {0, 0, kReferenceWidth, kReferenceHeight};
}

UiRect RectTransform::screenBounds() {
    const ScreenMetrics& m = Screen::metrics();
    const Vec2 lo = m.visibleMin(), hi = m.visibleMax();
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

UiRect RectTransform::rootBounds(const GameObject& root) {
    const Canvas* c = root.getComponent<Canvas>();
    return c && c->fillScreen ? screenBounds() : canvasBounds();
}

UiRect RectTransform::layout(const UiRect& p, Vec2 aMin, Vec2 aMax, Vec2 pv, Vec2 pos, Vec2 sd) {
    Vec2 lo{p.x + aMin.x * p.w, p.y + aMin.y * p.h};
    Vec2 hi{p.x + aMax.x * p.w, p.y + aMax.y * p.h};
    // Example on one axis: parent 0..200, anchors 0.25 and 0.75, sizeDelta 10, pivot 0.5, position
    // 0. The anchors span 50..150, the size is 110, the pivot lands at 100 and the left edge at
    // 45.
    Vec2 size{hi.x - lo.x + sd.x, hi.y - lo.y + sd.y};
    Vec2 ref{lo.x + (hi.x - lo.x) * pv.x, lo.y + (hi.y - lo.y) * pv.y};
    Vec2 pivotAt = ref + pos;
    return {pivotAt.x - size.x * pv.x, pivotAt.y - size.y * pv.y, size.x, size.y};
}

void RectTransform::place(Vec2 anchor, Vec2 pv, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = anchor;
    pivot = pv;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Insets of 10 left and 30 right give position -10 and sizeDelta -40, so a parent 200 wide
    // yields 10..170.
    anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
    sizeDelta = {-(left + right), -(bottom + top)};
}

bool RectTransform::isCanvasRoot() const {
    const Canvas* c = getComponent<Canvas>();
    return c && c->isRoot();
}

RectTransform* RectTransform::parentRect() const {
    if (isCanvasRoot()) return nullptr;
    // Ancestors without a RectTransform are skipped, so plain grouping objects don't affect the
    // layout.
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (auto* rt = o->getComponent<RectTransform>()) return rt;
    return nullptr;
}

UiRect RectTransform::localRect() const {
    if (isCanvasRoot()) return rootBounds(gameObject());
    RectTransform* p = parentRect();
    // The result uses the same unscaled coordinates as the parent's own rectangle, which is why
    // toCanvas() can chain the mappings.
    UiRect pr = p ? p->localRect() : canvasBounds();
    return layout(pr, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

UiXform RectTransform::toCanvas() const {
    RectTransform* p = parentRect();
    UiXform base = p ? p->toCanvas() : UiXform{};
    UiRect r = localRect();
    Vec3 s = transform().localScale();
    // The object's scale is applied first and the parent's mapping after it, so the pivot must be
    // given in localRect() coordinates.
    return base.scaledAbout({r.x + r.w * pivot.x, r.y + r.h * pivot.y}, {s.x, s.y});
}

UiRect RectTransform::canvasRect() const {
    return toCanvas().apply(localRect());
}

Vec2 RectTransform::pivotCanvasPosition() const {
    UiRect r = localRect();
    return toCanvas().apply(Vec2{r.x + r.w * pivot.x, r.y + r.h * pivot.y});
}

void RectTransform::setPivotCanvasPosition(Vec2 p) {
    moveByCanvas(p - pivotCanvasPosition());
}

void RectTransform::moveByCanvas(Vec2 d) {
    // anchoredPosition lives in the parent's space: undo the parent's scale.
    RectTransform* p = parentRect();
    Vec2 s = p ? p->toCanvas().scale : Vec2{1, 1};
    // Under a parent scale of 2, a canvas move of 10 adds 5. An axis with zero scale stays put.
    anchoredPosition += Vec2{s.x != 0 ? d.x / s.x : 0.0f, s.y != 0 ? d.y / s.y : 0.0f};
}

}  // namespace lapida
