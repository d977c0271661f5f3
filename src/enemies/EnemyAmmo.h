#pragma once
// A ranged enemy's bullet: flies straight, moved directly (not by physics), until it meets
// something other than an enemy, the character or the character's shots; then it goes back to
// its pool. The character's health and its shield take it back themselves when it hits them.
#include "core/Pooleable.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class EnemyAmmo : public Component, public Pooleable {
  public:
    float velocidad = 6;   ///< world units per second (scene)
    float step = 0;        ///< distance moved this frame
    Vec2 direccion{1, 0};  ///< unit flight direction

    /// Sets the flight direction (unit length) and notes where the flight began.
    void setDir(Vec2 dir);
    /// Back to the pool (once: a second return changes nothing).
    void entrarPull();

    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;
    void onCollisionEnter2D(const Collision2D& c) override;

  private:
    Vec3 inicio_{};
};

}  // namespace lapida
