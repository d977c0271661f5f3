#pragma once
// The run's sounds: the horde (louder with more enemies in play), the map's background and the
// effects; survives scene changes and follows the player's volume.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class AudioSource;
class HordeGauge;
class Image;

class gamePlaySoundController : public Component {
public:
    static gamePlaySoundController* instance;

    std::vector<AudioSource*> audioSources;  // eleven, indexed as the sounds below
    std::vector<float> maxVolumes;
    float volume = 1;
    const HordeGauge* horde = nullptr;  // valid while hordeOwner lives
    Ref<Component> hordeOwner;
    float actualHordaSound = 0;
    float maxZombies = 1;
    bool wasLanzallamas = false;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onSceneLoaded(const SceneInfo& scene) override;
    void update() override;

    void disparoPistola() { play(2); }
    void explosionBomba() { play(3); }
    void lanzallamas();
    void pararLanzallamas();
    void balasExplosivas() { play(5); }
    void muerte() { play(6); }
    void dano() { play(7); }
    void powerUp() { play(8); }
    void cavar() { play(9); }
    void energia() { play(10); }
    void energiaPequena();
    void pause();
    void resume();
    void cambiarVolumen();

private:
    void play(std::size_t i);
    void aplicarVolumenes();
};

/// The menu's music and control sounds.
class generalSoundController : public Component {
public:
    static generalSoundController* instance;

    AudioSource* sourceMenu = nullptr;
    AudioSource* normalButton = nullptr;
    AudioSource* sliderButton = nullptr;
    AudioSource* coinSound = nullptr;
    AudioSource* cajaRegistradoraSound = nullptr;
    float maxVolumeMenu = 1, maxVolumeNormalButton = 1, maxVolumeSliderButton = 1, maxVolumeCoinSound = 1,
          maxVolumeCajaRegistradoraSound = 1;
    float volume = 1;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onSceneLoaded(const SceneInfo& scene) override;

    void playButton();
    void playSlider();
    void cajaSound();
    void coinButton();
    void cambiarVolumen();

private:
    void aplicarVolumenes();
};

/// A mute toggle: its own source and every clock pick-up's.
class ControlarSonido : public Component {
public:
    std::string sonidoIm;  // sprite shown while sound is on
    std::string mute;      // sprite shown while muted
    Image* boton = nullptr;
    AudioSource* sonidoFondo = nullptr;

    void CambiarSonido();
};

}  // namespace lapida
