/*
 * Copies the player's profile onto the home page and shows or hides the reward notice. The name is
 * compared with the profile on each update, whereas the multiplier count is written only by
 * refreshDuplicador, so code that changes the count has to call it for the label to follow.
 */
#include "menus/MainMenuController.h"

#include "menus/MapSelector.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"

namespace lapida {

MainMenuController* MainMenuController::instance = nullptr;

void MainMenuController::start() {
    // Whether the older controller's onDestroy runs before or after the next line, instance ends
    // up pointing here, because onDestroy clears it only for its own object.
    if (instance && instance != this) Engine::get().destroy(&instance->gameObject());
    instance = this;
    if (usernameText && DatosJugador::Dj) usernameText->setText(DatosJugador::Dj->username);
    selector = MapSelector::instance;
    refreshDuplicador();
}

void MainMenuController::update() {
    if (!DatosJugador::Dj) return;
    const std::string& nombre = DatosJugador::Dj->username;
    if (usernameText && usernameText->text() != nombre) usernameText->setText(nombre);
    if (avisoSinNombre && avisoSinNombre->activeSelf() != nombre.empty()) avisoSinNombre->setActive(nombre.empty());
}

void MainMenuController::onDestroy() {
    if (instance == this) instance = nullptr;
}

void MainMenuController::loadLevel() {
    // The selector may not have been there when start ran, so it is looked up again on demand.
    if (!selector) selector = MapSelector::instance;
    if (selector) selector->LoadGame();
}

void MainMenuController::refreshDuplicador() {
    if (duplicadorText && DatosJugador::Dj)
        duplicadorText->setText(std::to_string(DatosJugador::Dj->cantidadMultiplicador));
}

void MainMenuController::notificarRecompensa(tipoRecompensa tipo, const std::string& recompensa) {
    if (panelInformativo) panelInformativo->setActive(true);
    const bool monedas = tipo == tipoRecompensa::MONEDAS;
    if (panelInformativoMoneda) panelInformativoMoneda->setActive(monedas);
    if (panelInformativoDuplicador) panelInformativoDuplicador->setActive(!monedas);
    if (textoCantidad) {
        textoCantidad->gameObject().setActive(true);
        textoCantidad->setText(recompensa);
    }
}

void MainMenuController::cerrarNotificacion() {
    if (panelInformativo) panelInformativo->setActive(false);
}

}  // namespace lapida
