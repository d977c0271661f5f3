#pragma once
// The character's normal bullet: flies straight in the direction the aiming stick had when it was
// fired, until it meets an enemy (which it kills) or a wall; it passes through everything else.
#include "core/Pooleable.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class FixedJoystick;

class ControlBala0 : public Component, public Pooleable {
  public:
    float velocidad = 14;  ///< world units per second (scene)
    Vec2 direccion{1, 0};  ///< unit flight direction

    /// Fixes the flight direction from the aiming stick; called by the pool when the bullet is
    /// taken. Without an aiming stick in the scene it logs "no hay joystick" and keeps the old one.
    virtual void inicializar();
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;

    /// The scene's aiming stick (active), looked up once and again only when it is gone.
    static FixedJoystick* joystickApuntado();
};

}  // namespace lapida
