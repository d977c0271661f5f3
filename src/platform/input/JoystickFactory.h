#pragma once
// Builders for the two sticks and the movement stick's placeholder, drawn with the "stick_base"
// and "stick_handle" sprites.
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/UiFactory.h"

namespace lapida {

class FixedJoystick;
class DynamicJoystick;

namespace ui {

/// A fixed stick: the object is the base-sized touch area, with "Background" and its "Handle".
GameObject& makeFixedJoystick(GameObject& parent, std::string name, const Place& place);
/// A dynamic stick over the touch area `area`; its base is `baseSize` units across.
GameObject& makeDynamicJoystick(GameObject& parent, std::string name, const Place& area,
                                float baseSize);
/// The stand-in shown where the movement stick rests ("JoystickFalso").
GameObject& makeJoystickPlaceholder(GameObject& parent, const Place& place, float alpha = 0.55f);

}  // namespace ui
}  // namespace lapida
