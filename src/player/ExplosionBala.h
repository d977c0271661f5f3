#pragma once
// A short-lived explosion: while it exists (0.08 s) its trigger area kills enemies and hurts the
// character by `danoExplosion`. What the player sees of it lasts longer: an optional fireball
// without any collider that fades on its own.
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace lapida {

class ExplosionBala : public Component {
  public:
    static constexpr float kVida = 0.08f;

    int danoExplosion = 15;  ///< damage to the character (scene)
    Prefab fuego;            ///< the visible fireball, no collider (scene; may be empty)
    float vidaFuego = 0.4f;  ///< seconds the fireball stays (scene)

    void awake() override;
};

}  // namespace lapida
