/*
 * Drives the sounds of a run and of the menu through two controllers, each reachable through a
 * static instance that the newest one takes over in awake. Awake also records each source's volume
 * as its ceiling; later volumes are computed from ceiling times player setting, so repeated
 * changes do not pile up. The profile's volume event triggers that computation while a controller
 * is enabled, and scene loads start the map sounds or pause the menu music. A separate toggle
 * mutes sources directly, without touching volumes.
 */
#include "sound/gamePlaySoundController.h"

#include "core/HordeGauge.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"
#include "profile/DatosJugador.h"

namespace lapida {

gamePlaySoundController* gamePlaySoundController::instance = nullptr;
generalSoundController* generalSoundController::instance = nullptr;

namespace {
// Full volume when no profile exists.
float volumenDelPerfil() { return DatosJugador::Dj ? DatosJugador::Dj->volumenJuego : 1.0f; }
// Below 0.1 the setting means silence (only when it changes; a new controller takes it as is).
float volumenConSuelo() {
    // With the setting at 0.05 this gives 0; at 0.3 it gives 0.3.
    float v = volumenDelPerfil();
    return v < 0.1f ? 0.0f : v;
}
bool esMapa(const std::string& name) { return name == "Mapa1" || name == "Mapa2"; }
}  // namespace

void gamePlaySoundController::awake() {
    // The former controller outlives scene changes, so its whole object has to go or two sets of
    // sounds would remain.
    if (instance && instance != this) Engine::get().destroy(&instance->gameObject());
    Engine::get().dontDestroyOnLoad(&gameObject());
    maxVolumes.clear();
    // An empty slot still gets an entry, so the ceilings keep the same indexes as the sources.
    for (AudioSource* s : audioSources) maxVolumes.push_back(s ? s->volume : 0.0f);
    instance = this;
    // Set before the volumes are applied: slot 0 stays silent until update has measured a horde.
    actualHordaSound = 0;
    volume = volumenDelPerfil();
    aplicarVolumenes();
}

void gamePlaySoundController::onEnable() {
    DatosJugador::NuevoCambioVolumen.subscribe(*this, [this] { cambiarVolumen(); });
}

void gamePlaySoundController::onDisable() { DatosJugador::NuevoCambioVolumen.unsubscribe(*this); }

void gamePlaySoundController::onDestroy() {
    // A replaced controller may be destroyed after its successor took over; the check keeps it
    // from clearing the successor's pointer.
    if (instance == this) instance = nullptr;
}

void gamePlaySoundController::onSceneLoaded(const SceneInfo& scene) {
    if (!esMapa(scene.name)) return;
    horde = Engine::get().findObjectOfType<HordeGauge>();
    // The gauge is not known to be a component by its type, so the cast finds the component behind
    // it. The reference to that component is what tells update whether the gauge still lives.
    hordeOwner = const_cast<Component*>(dynamic_cast<const Component*>(horde));
    if (horde) maxZombies = horde->hordeCapacity();
    play(0);
    play(1);
}

void gamePlaySoundController::update() {
    if (!horde || !hordeOwner || audioSources.empty() || !audioSources[0]) return;
    // Share of the capacity in play. With 5 of 20 enemies, setting 0.5 and ceiling 0.8, slot 0
    // plays at 0.25 * 0.5 * 0.8 = 0.1.
    actualHordaSound = horde->hordeSize() / maxZombies;
    audioSources[0]->volume = actualHordaSound * volume * maxVolumes[0];
}

void gamePlaySoundController::aplicarVolumenes() {
    for (std::size_t i = 0; i < audioSources.size() && i < maxVolumes.size(); ++i) {
        if (!audioSources[i]) continue;
        float v = maxVolumes[i] * volume;
        // Slot 0 keeps its horde share here too, or a settings change would make it jump until the
        // next update.
        if (i == 0) v *= actualHordaSound;
        audioSources[i]->volume = v;
    }
}

void gamePlaySoundController::cambiarVolumen() {
    volume = volumenConSuelo();
    aplicarVolumenes();
}

void gamePlaySoundController::play(std::size_t i) {
    // A missing or empty slot is skipped without a sound.
    if (i < audioSources.size() && audioSources[i]) audioSources[i]->play();
}

void gamePlaySoundController::lanzallamas() {
    play(4);
    // Remembered so that resume can tell whether slot 4 was sounding when the game paused.
    wasLanzallamas = true;
}

void gamePlaySoundController::pararLanzallamas() {
    if (audioSources.size() > 4 && audioSources[4]) audioSources[4]->stop();
    wasLanzallamas = false;
}

void gamePlaySoundController::energiaPequena() {
    if (audioSources.size() <= 10 || !audioSources[10]) return;
    // Half volume for this one playback; the source's own volume stays as it was.
    audioSources[10]->playScaled(0.5f);
}

void gamePlaySoundController::pause() {
    // Just the background, the horde and slot 4 are held; the other effects are left alone.
    for (std::size_t i : {0u, 1u, 4u})
        if (i < audioSources.size() && audioSources[i]) audioSources[i]->pause();
}

void gamePlaySoundController::resume() {
    play(0);
    play(1);
    if (wasLanzallamas) play(4);
}

// ---------------------------------------------------------------- menu sounds

void generalSoundController::awake() {
    if (instance && instance != this) Engine::get().destroy(instance);
    instance = this;
    maxVolumeMenu = sourceMenu ? sourceMenu->volume : 0;
    maxVolumeNormalButton = normalButton ? normalButton->volume : 0;
    maxVolumeSliderButton = sliderButton ? sliderButton->volume : 0;
    maxVolumeCoinSound = coinSound ? coinSound->volume : 0;
    maxVolumeCajaRegistradoraSound = cajaRegistradoraSound ? cajaRegistradoraSound->volume : 0;
    volume = volumenDelPerfil();
    aplicarVolumenes();
    // Started after the volumes are applied, so the music never begins louder than the player's
    // setting.
    if (sourceMenu) sourceMenu->play();
}

void generalSoundController::onEnable() {
    DatosJugador::NuevoCambioVolumen.subscribe(*this, [this] { cambiarVolumen(); });
}

void generalSoundController::onDisable() { DatosJugador::NuevoCambioVolumen.unsubscribe(*this); }

void generalSoundController::onDestroy() {
    if (instance == this) instance = nullptr;
}

void generalSoundController::onSceneLoaded(const SceneInfo& scene) {
    if (!sourceMenu) return;
    if (esMapa(scene.name)) sourceMenu->pause();
    else sourceMenu->play();
}

void generalSoundController::aplicarVolumenes() {
    if (sourceMenu) sourceMenu->volume = maxVolumeMenu * volume;
    if (normalButton) normalButton->volume = maxVolumeNormalButton * volume;
    if (sliderButton) sliderButton->volume = maxVolumeSliderButton * volume;
    if (coinSound) coinSound->volume = maxVolumeCoinSound * volume;
    if (cajaRegistradoraSound) cajaRegistradoraSound->volume = maxVolumeCajaRegistradoraSound * volume;
}

void generalSoundController::cambiarVolumen() {
    volume = volumenConSuelo();
    aplicarVolumenes();
}

void generalSoundController::playButton() {
    if (normalButton) normalButton->play();
}
void generalSoundController::playSlider() {
    if (sliderButton) sliderButton->play();
}
void generalSoundController::cajaSound() {
    if (cajaRegistradoraSound) cajaRegistradoraSound->play();
}
void generalSoundController::coinButton() {
    if (coinSound) coinSound->play();
}

void ControlarSonido::CambiarSonido() {
    if (!sonidoFondo) sonidoFondo = getComponent<AudioSource>();
    std::vector<AudioSource*> relojes;
    for (GameObject* o : Engine::get().findGameObjectsWithTag("Reloj"))
        if (auto* s = o->getComponent<AudioSource>()) relojes.push_back(s);
    // Read once, before anything changes, and then used for the sprite and for each source. Clocks
    // whose mute differed from the background's are thereby brought into step with it.
    bool muted = sonidoFondo && sonidoFondo->mute;
    if (boton) boton->setSprite(muted ? sonidoIm : mute);
    if (sonidoFondo) sonidoFondo->mute = !muted;
    for (AudioSource* s : relojes) s->mute = !muted;
}

}  // namespace lapida
