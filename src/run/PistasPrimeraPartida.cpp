/*
 * Shows the hints only when the profile is on its first game, and otherwise disables itself at
 * once. Each frame it compares the player's input and counters with what each hint asks for, and
 * it stops updating when no hint is left.
 */
#include "run/PistasPrimeraPartida.h"

#include "core/RunStats.h"
#include "platform/input/DynamicJoystick.h"
#include "player/Movimiento_personaje.h"
#include "profile/DatosJugador.h"
#include "run/ControladorNivel1.h"

namespace lapida {

void PistasPrimeraPartida::start() {
    const bool primera = DatosJugador::Dj && DatosJugador::Dj->firstGame;
    for (GameObject* p : {mover, apuntar, dash})
        if (p) p->setActive(primera);
    if (!primera) {
        setEnabled(false);
        return;
    }
    if (GameObject* pj = ControladorNivel1::pers) mov_ = pj->getComponent<Movimiento_personaje>();
    disparosAntes_ = RunStats::current().shots;
}

void PistasPrimeraPartida::update() {
    if (!mov_) return;
    // Takes the pointer by reference: clearing it marks the hint as done for good, which the final
    // check relies on.
    auto hecho = [](GameObject*& p, bool ya) {
        if (p && ya) {
            p->setActive(false);
            p = nullptr;
        }
    };
    hecho(mover, mov_->joysticMov && mov_->joysticMov->direction() != Vec2{});
    hecho(apuntar, RunStats::current().shots > disparosAntes_);
    hecho(dash, mov_->contadorDashes < 3);
    if (!mover && !apuntar && !dash) setEnabled(false);
}

}  // namespace lapida
