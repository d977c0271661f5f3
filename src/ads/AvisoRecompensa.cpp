/*
 * Translates the reward kind into the menu's own enum and forwards to whichever menu is current at
 * the time of the call.
 */
#include "ads/AvisoRecompensa.h"

#include "menus/MainMenuController.h"

namespace lapida {

// Any kind other than MONEDAS is shown as DUPLICADOR.
void avisarRecompensa(TipoAviso tipo, const std::string& recompensa) {
    if (MainMenuController* m = MainMenuController::instance)
        m->notificarRecompensa(tipo == TipoAviso::MONEDAS ? MainMenuController::tipoRecompensa::MONEDAS
                                                          : MainMenuController::tipoRecompensa::DUPLICADOR,
                               recompensa);
}

void refrescarDuplicador() {
    if (MainMenuController* m = MainMenuController::instance) m->refreshDuplicador();
}

}  // namespace lapida
