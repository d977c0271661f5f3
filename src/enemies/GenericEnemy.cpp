/*
 * Applies shield, weapon and explosion hits to an enemy and passes its waypoint claims to the
 * registry. A hit goes through kill count and feedback first, then entrarPull, which derived
 * enemies override, then the score.
 */
#include "enemies/GenericEnemy.h"

#include "core/Feedback.h"
#include "core/RunStats.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "profile/DatosJugador.h"

namespace lapida {

// Without a registry tienePunto ends up false, the same as a refused claim.
void GenericEnemy::reservarPunto(Vec3 punto) { tienePunto = pathPrio && pathPrio->consultarPunto(punto, this); }

void GenericEnemy::soltarPunto() {
    if (myWayPoint && pathPrio) pathPrio->soltarPunto(*myWayPoint);
    tienePunto = false;
    myWayPoint.reset();
}

void GenericEnemy::onTriggerEnter2D(Collider2D& other) {
    const GameObject& o = other.gameObject();
    if (!enLibres && (o.compareTag("shield") || o.compareTag("weapon") || o.compareTag("explosion"))) {
        RunStats::current().kills++;
        // A shield kill shows points only when RamaEs is 4, matching the score added below; a kill
        // shown with 0 still counts.
        const bool puntua = !o.compareTag("shield") || (DatosJugador::Dj && DatosJugador::Dj->RamaEs == 4);
        Feedback::enemigoMuerto(transform().position().xy(), puntua ? puntuacion : 0);
    }
    // Each test stands alone, in this order.
    if (o.compareTag("shield")) {
        entrarPull();
        if (puntu && DatosJugador::Dj && DatosJugador::Dj->RamaEs == 4) puntu->sumarPuntos(puntuacion);
    }
    if (o.compareTag("weapon")) {
        entrarPull();
        if (puntu) puntu->sumarPuntos(puntuacion);
    }
    if (o.compareTag("explosion")) {
        entrarPull();
        if (puntu) puntu->sumarPuntos(puntuacion);
    }
}

}  // namespace lapida
