#pragma once
// A stick that stays where the scene put it, always visible (the aiming stick). On a desktop it
// follows the arrow keys and the gamepad's right stick.
#include "platform/input/Joystick.h"

namespace lapida {

class FixedJoystick : public Joystick {
  public:
    FixedJoystick() { binding = StickBinding::Aim; }
};

}  // namespace lapida
