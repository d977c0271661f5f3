/*
 * Destroys the grave at the player's touch; stay events count too, so contact lasting beyond a
 * pause still clears it.
 */
#include "enemies/DestruirLapida.h"

#include "run/MenuPausa.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider2D.h"

namespace lapida {

void DestruirLapida::tocar(Collider2D& other) {
    if (MenuPausa::isPaused || gameObject().destroyPending()) return;
    if (other.gameObject().compareTag("Player")) Engine::get().destroy(&gameObject());
}

}  // namespace lapida
