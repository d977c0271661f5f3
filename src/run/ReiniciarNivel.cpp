#include "run/ReiniciarNivel.h"

#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"

namespace lapida {

void ReiniciarNivel::start() {
    selector = MapaPartida::actual;
    if (!selector) {
        // No run reached this screen (a direct start): the menu's last choice.
        std::string elegido = Settings::shared().getString("mapaActual", "");
        if (elegido == "map1") selector = Mapa::map1;
        else if (elegido == "map2") selector = Mapa::map2;
        else if (elegido == "map3") selector = Mapa::map3;
    }
}

void ReiniciarNivel::gotoMenu() { Engine::get().loadScene("MainMenu"); }

void ReiniciarNivel::playAgain() {
    if (selector) Engine::get().loadScene(escenaDelMapa(*selector));
}

}  // namespace lapida
