#pragma once
// The character's explosive bullet: flies like a normal one and bursts where it meets an enemy or
// a wall (twice, 0.2 s apart, at the top explosive-ammunition upgrade), then destroys itself.
// It never goes back to its pool.
#include "core/Pooleable.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace lapida {

class SpriteRenderer;

class BalaExplosiva : public Component, public Pooleable {
  public:
    /// The explosive-ammunition upgrade level at which every bullet explodes twice.
    static constexpr int kNivelDobleExplosion = 5;
    static constexpr float kEsperaDobleExplosion = 0.2f;

    float velocidad = 11;    ///< world units per second (scene)
    Vec2 direccion{1, 0};    ///< unit flight direction
    Prefab explosion;        ///< the explosion template (scene)
    bool explotada = false;  ///< exploding: further contacts are ignored
    SpriteRenderer* sprite = nullptr;

    /// Fixes the flight direction from the aiming stick; called by the pool when the bullet is
    /// taken.
    virtual void inicializar();
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;
    void onDestroy() override;

  private:
    void explotar();
    Routine dobleExplosion();
};

}  // namespace lapida
