#include "pickups/puntuacionEscena.h"

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace lapida {

puntuacionEscena* puntuacionEscena::pE = nullptr;

void puntuacionEscena::awake() {
    if (pE && pE != this) {
        // A keeper whose run was left for the menu (its label went with its scene) gives way, so
        // the next run starts from 0 with its own label.
        if (!pE->countText && !pE->gameEnded) {
            Engine::get().destroy(&pE->gameObject());
        } else {
            Engine::get().destroy(this);
            return;
        }
    }
    pE = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
}

void puntuacionEscena::start() {
    puntos = 0;
    mostrar();
    gameEnded = false;
}

void puntuacionEscena::update() {
    if (!gameEnded) tiempo += Time::deltaTime();
}

void puntuacionEscena::onDestroy() {
    if (pE == this) pE = nullptr;
}

void puntuacionEscena::sumarPuntos(int aumento) {
    puntos += aumento;
    mostrar();
}

void puntuacionEscena::mostrar() {
    if (Text* t = countText.get()) t->setText(std::to_string(puntos));
}

}  // namespace lapida
