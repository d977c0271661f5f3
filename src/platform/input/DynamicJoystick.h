#pragma once
// A stick whose base appears under the finger where a touch starts and is hidden otherwise (the
// movement stick). When the finger goes further than moveThreshold base radii from the centre,
// the base follows it. A placeholder object named "JoystickFalso", found by name at start, is
// shown in the stick's place while it is not touched: a touch hides it and shows the base, the
// release hides the base and shows it again. On a desktop it follows WASD and the gamepad's left
// stick (the base stays hidden then).
#include "platform/engine/GameObject.h"
#include "platform/input/Joystick.h"

namespace lapida {

class DynamicJoystick : public Joystick {
  public:
    DynamicJoystick() { binding = StickBinding::Move; }

    float moveThreshold = 1;

    void start() override;
    /// The placeholder found at start (nullptr when the scene has none).
    GameObject* placeholder() const { return placeholder_.get(); }

  protected:
    void handleInput(Vec2 offset, Vec2 radiusCanvas) override;
    void pressed(const PointerEventData& e) override;
    void released() override;

  private:
    Ref<GameObject> placeholder_;
};

}  // namespace lapida
