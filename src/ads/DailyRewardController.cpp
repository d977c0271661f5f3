/*
 * Pays the daily coins and updates the button, with the profile's recompensaDiaria as the state
 * both components share: the payment sets it, and the button reads it on start and again after a
 * payment.
 */
#include "ads/DailyRewardController.h"

#include <string>

#include "ads/AvisoRecompensa.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

void DailyRewardController::getDailyReward() {
    DatosJugador* dj = DatosJugador::Dj;
    if (!dj || dj->recompensaDiaria) return;
    dj->recompensaDiaria = true;
    dj->anadirMonedasSimple(dailyReward);  // the save carries the flag with the coins
    avisarRecompensa(TipoAviso::MONEDAS, std::to_string(dailyReward));
    if (generalSoundController::instance) generalSoundController::instance->coinButton();
    if (auto* r = Engine::get().findObjectOfType<RefrescoDiario>()) r->changeColor();
}

void RefrescoDiario::changeColor() {
    // With no profile the reward counts as unclaimed, so the button stays enabled.
    bool reclamada = DatosJugador::Dj && DatosJugador::Dj->recompensaDiaria;
    if (Button* b = boton.get()) b->interactable = !reclamada;
    if (GameObject* t = texto.get()) t->setActive(reclamada);
}

}  // namespace lapida
