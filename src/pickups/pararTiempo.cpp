/*
 * Runs a clock through two phases, waiting on the map and then freezing, with listo as the switch
 * between them. recoger stops the spawner and the enemies and tombstones in the pool's used lists;
 * update counts the time and calls Restaurar, which undoes this and destroys the object.
 */
#include "pickups/pararTiempo.h"

#include "run/Pull.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

void pararTiempo::start() {
    listo = false;
    contador = -1;
    Engine& e = Engine::get();
    if (GameObject* gen = e.find("GeneradorEnemigos")) g = gen->getComponent<GeneracionEnemigos>();
    pull = e.findObjectOfType<Pull>();
    if (!sonido) sonido = getComponent<AudioSource>();
}

void pararTiempo::update() {
    const float dt = Time::deltaTime();
    // Only one timer advances at a time, so a collected clock stops ageing and timeToDestroy
    // cannot remove it during the freeze.
    if (listo)
        contador += dt;
    else
        actualTime += dt;
    // The freeze sound gives way to the ticking for the rest of the freeze.
    if (listo && sonido && !sonido->isPlaying() && !sonido->isPaused() &&
        sonido->clip == kSonidoCongelar) {
        // Changing the clip also makes the condition above false, so the switch happens once.
        sonido->clip = kSonidoTictac;
        sonido->loop = true;
        sonido->play();
    }
    if (contador >= static_cast<float>(segundos)) Restaurar();
    if (actualTime >= static_cast<float>(timeToDestroy)) Engine::get().destroy(&gameObject());
}

void pararTiempo::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("Player")) recoger();
}

void pararTiempo::recoger() {
    // Further contacts must not scale the volume a second time.
    if (listo) return;
    if (auto* s = gamePlaySoundController::instance) s->pause();
    if (sonido) {
        // The clock's own source is not one of the run's sounds: it takes the volume setting here.
        const float v = DatosJugador::Dj ? DatosJugador::Dj->volumenJuego : 1.0f;
        // Settings below 0.1 mute the clock; otherwise they scale the source's own level, so 0.8
        // with a setting of 0.5 plays at 0.4.
        sonido->volume *= v < 0.1f ? 0.0f : v;
        sonido->play();
    }
    if (g) g->reloj = false;
    if (pull) {
        for (auto* z : pull->esqueUsados) z->VelACero();
        for (auto* l : pull->lapidasUsadas) l->TiempoACero();
        for (auto* r : pull->rangeUsados) r->VelACero();
    }
    listo = true;
    // Picked up once: the trigger goes, and so does the clock's picture.
    for (Collider2D* c : gameObject().getComponents<Collider2D>()) c->setEnabled(false);
    // Hidden rather than destroyed, because this object's update still has to count the freeze and
    // end it.
    if (auto* sr = getComponent<SpriteRenderer>()) sr->setEnabled(false);
}

void pararTiempo::Restaurar() {
    if (auto* s = gamePlaySoundController::instance) s->resume();
    if (g) g->reloj = true;
    if (pull) {
        // Goes through the used lists as they stand now, not a set remembered from the pick-up.
        for (auto* r : pull->rangeUsados) r->Restaurar();
        for (auto* z : pull->esqueUsados) z->Restaurar();
        for (auto* l : pull->lapidasUsadas) l->Restaurar();
    }
    Engine::get().destroy(&gameObject());
}

}  // namespace lapida
