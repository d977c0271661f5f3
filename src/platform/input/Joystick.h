#pragma once
// An on-screen stick: a component on an interface object whose rectangle is the touch area, with
// a `background` (the base, a child rectangle) and a `handle` (a child of the base).
//
// direction() is a 2D vector of length at most 1, the same for every read within a frame, and
// exactly zero while the stick is not touched or the finger is inside the dead zone (deadZone, as
// a fraction of the base radius). The finger's offset from the base centre is measured in base
// radii; beyond 1 it is cut to length 1. The handle is drawn at direction * radius * handleRange.
// The stick follows the first finger that presses its area until that finger lifts.
//
// Desktop: while no finger holds it, the keyboard and gamepad bound to it (`binding`) drive it,
// through the same dead zone and length cap. setOverride() (the bot) beats both.
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace lapida {

class Joystick : public Component, public PointerHandler {
  public:
    float handleRange = 1;
    float deadZone = 0;
    StickBinding binding = StickBinding::None;
    Ref<RectTransform> background;
    Ref<RectTransform> handle;

    Vec2 direction() const;
    float horizontal() const { return direction().x; }
    float vertical() const { return direction().y; }
    /// A direction that replaces touch and keys while set (the bot); nullopt gives control back.
    void setOverride(std::optional<Vec2> d) { override_ = d; }
    const std::optional<Vec2>& overrideDirection() const { return override_; }
    /// A finger holds the stick.
    bool isTouched() const { return pointer_.has_value(); }

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    bool catchesPointerOverRect() const override { return true; }

    void onDisable() override;
    void lateUpdate() override;

    /// The dead zone and the length cap applied to a raw direction.
    static Vec2 shape(Vec2 raw, float deadZone);

  protected:
    /// Turns the finger's offset (in base radii) into the direction; the dynamic stick moves its
    /// base here first.
    virtual void handleInput(Vec2 offset, Vec2 radiusCanvas);
    /// A finger took / released the stick.
    virtual void pressed(const PointerEventData&) {}
    virtual void released() {}
    /// Base radius in canvas units (per axis).
    Vec2 radius() const;
    Vec2 baseCentre() const;
    void placeHandle(Vec2 dir);

    Vec2 input_{};
    std::optional<int> pointer_;
    std::optional<Vec2> override_;
};

}  // namespace lapida
