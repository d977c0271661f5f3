#include "run/MenuPausa.h"

#include "core/RunStats.h"
#include "pickups/puntuacionEscena.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

void MenuPausa::start() {
    // Sent to the background mid-run (a call, the home button): the run waits in the pause
    // panel, and nothing resumes by itself on return.
    InputSystem::focusLost.subscribe(*this, [this] { pausar(); });
    isPaused = false;
    if (menuPausa) menuPausa->setActive(false);
    Time::setTimeScale(1);
}

void MenuPausa::update() {
    if (!Input::backPressed()) return;
    if (isPaused)
        continuar();
    else
        pausar();
}

void MenuPausa::buscarFuentes() {
    audioSources.clear();
    for (AudioSource* s : Engine::get().findObjectsOfType<AudioSource>())
        audioSources.emplace_back(s);
}

void MenuPausa::pausar() {
    if (isPaused) return;
    if (menuPausa) menuPausa->setActive(true);
    Time::setTimeScale(0);
    isPaused = true;
    buscarFuentes();
    // Only what is sounding now: a source already paused (the world freeze holds the horde and
    // the background) must not start again when the game resumes.
    interrumpidas_.clear();
    for (const Ref<AudioSource>& r : audioSources)
        if (AudioSource* s = r.get(); s && s->isPlaying()) {
            s->pause();
            interrumpidas_.push_back(r);
        }
    RunStats::current().pauses++;
}

void MenuPausa::continuar() {
    if (!isPaused) return;
    if (menuPausa) menuPausa->setActive(false);
    Time::setTimeScale(1);
    isPaused = false;
    buscarFuentes();
    for (const Ref<AudioSource>& r : interrumpidas_)
        if (AudioSource* s = r.get(); s && s->isPaused()) s->unPause();
    interrumpidas_.clear();
}

void MenuPausa::salir() {
    isPaused = false;
    Time::setTimeScale(1);
    // The run's sounds do not wait for it: left paused, the next play of each would pick up
    // mid-sound in the menu or the next run.
    for (const Ref<AudioSource>& r : interrumpidas_)
        if (AudioSource* s = r.get()) s->stop();
    interrumpidas_.clear();
    if (auto* g = gamePlaySoundController::instance) g->pararLanzallamas();
    if (menuPausa) menuPausa->setActive(false);
    // The abandoned run's score keeper goes too: it has no results to show, and the menu must
    // not carry the run's points around.
    if (puntuacionEscena* k = puntuacionEscena::pE; k && !k->gameEnded) Engine::get().destroy(&k->gameObject());
    Engine::get().loadScene(kEscenaMenu);
}

}  // namespace lapida
