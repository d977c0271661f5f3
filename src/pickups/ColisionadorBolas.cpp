#include "pickups/ColisionadorBolas.h"

#include "core/RunStats.h"
#include "enemies/GenericEnemy.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"

namespace lapida {

void ColisionadorBolas::start() {
    puntu = puntuacionEscena::pE;
}

void ColisionadorBolas::onTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().compareTag("Enemy")) return;
    GenericEnemy* enemigo = other.gameObject().getComponent<GenericEnemy>();
    // An enemy meets the ball with its body and its hit area at once: it counts once.
    if (!enemigo || enemigo->enLibres) return;
    if (puntu) puntu->sumarPuntos(enemigo->puntuacion);
    RunStats::current().kills++;
    enemigo->entrarPull();
}

}  // namespace lapida
