/*
 * Sets its own removal first, then triggers the feedback and spawns the optional fireball, which
 * is removed on its own timer.
 */
#include "player/ExplosionBala.h"

#include "platform/engine/GameObject.h"

#include "core/Feedback.h"

namespace lapida {

void ExplosionBala::awake() {
    Engine& e = Engine::get();
    e.destroy(&gameObject(), kVida);
    Feedback::explosionEn(transform().position().xy());
    if (fuego) e.destroy(&e.instantiate(fuego, transform().position(), 0), vidaFuego);
}

}  // namespace lapida
