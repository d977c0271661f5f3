/*
 * Stores a number and shows it through the anchors of the fill and handle. Pointer presses and
 * drags become a fraction of the slide area, then go through setValue(), which clamps, updates the
 * visuals and notifies. The range fields are public, so reads clamp again and lateUpdate()
 * refreshes the visuals.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

namespace lapida {

float Slider::clampValue(float v) const {
    // The bounds may be reversed, and std::clamp requires them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::value() const {
    return clampValue(value_);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    updateVisuals();
}

void Slider::setValue(float v) {
    float before = value();
    value_ = clampValue(v);
    // Done before the event, so handlers see the fill and handle already moved.
    updateVisuals();
    if (value_ != before) onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Works for a reversed range too: 7 between 10 and 0 gives -3 / -10 = 0.3.
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin = {0, 0};
        f->anchorMax = {t, 1};
        f->sizeDelta.x = 0;
        f->anchoredPosition.x = 0;
    }
    if (RectTransform* h = handleRect.get()) {
        // sizeDelta.x is left alone, so the handle keeps its own width.
        h->anchorMin = {t, 0};
        h->anchorMax = {t, 1};
        h->anchoredPosition.x = 0;
    }
}

void Slider::lateUpdate() {
    Selectable::lateUpdate();
    updateVisuals();
}

void Slider::setFromPointer(Vec2 p) {
    if (!interactable) return;
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get()) area = h->parentRect();
    if (!area) area = getComponent<RectTransform>();
    if (!area) return;
    UiRect r = area->canvasRect();
    if (r.w <= 0) return;
    // An area at x 100, 200 wide, with the pointer at 150 gives 0.25.
    setNormalizedValue(std::clamp((p.x - r.x) / r.w, 0.0f, 1.0f));
}

void Slider::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    setFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    setFromPointer(e.position);
}

}  // namespace lapida
