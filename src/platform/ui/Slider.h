#pragma once
// A horizontal slider (left = minValue). Pressing or dragging sets the value from the pointer's
// place along the handle's slide area (the handle's parent rectangle; the slider's own when there
// is no handle). Setting the value raises onValueChanged when the stored value changes.
// Each frame the fill rectangle spans from the left to the value and the handle sits at it.
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

namespace lapida {

class Slider : public Selectable {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    /// The value, kept inside [minValue, maxValue] (rounded when wholeNumbers).
    float value() const;
    void setValue(float v);
    void setValueWithoutNotify(float v);
    /// 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

    void lateUpdate() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    /// Puts the fill and handle where the value says.
    void updateVisuals();

  private:
    float clampValue(float v) const;
    void setFromPointer(Vec2 p);
    float value_ = 0;
};

}  // namespace lapida
