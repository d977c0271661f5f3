#pragma once
// The clock: picked up, it freezes every enemy, every tombstone and the enemy spawner for
// `segundos` + 1 seconds (its count starts at −1), with its own sound; left alone it vanishes
// after `timeToDestroy` seconds. Whichever clock ends first unfreezes everything.
#include "platform/engine/Component.h"
#include "platform/engine/Tracked.h"

namespace lapida {

class GeneracionEnemigos;
class Pull;
class AudioSource;

class pararTiempo : public Component, public Tracked<pararTiempo> {
  public:
    /// Length of the freeze, seconds; the spawner gives it at the drop.
    int segundos = 0;
    /// Seconds an uncollected clock stays on the map.
    int timeToDestroy = 12;
    bool listo = false;
    float contador = -1;
    float actualTime = 0;
    GeneracionEnemigos* g = nullptr;
    Pull* pull = nullptr;
    /// The clock's own sound: the freeze, then a tick until it ends.
    AudioSource* sonido = nullptr;

    void start() override;
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;

    /// The character took the clock: the world freezes.
    void recoger();
    /// Ends the freeze and removes the clock.
    void Restaurar();

    /// Sounds the clock plays after the freeze.
    static constexpr const char* kSonidoCongelar = "clock_freeze";
    static constexpr const char* kSonidoTictac = "clock_tick_loop";
};

}  // namespace lapida
