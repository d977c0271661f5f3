#include "player/ExplosionBala.h"

#include "platform/engine/GameObject.h"

namespace lapida {

void ExplosionBala::awake() {
    Engine& e = Engine::get();
    e.destroy(&gameObject(), kVida);
    if (fuego) e.destroy(&e.instantiate(fuego, transform().position(), 0), vidaFuego);
}

}  // namespace lapida
