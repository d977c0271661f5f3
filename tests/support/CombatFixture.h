#pragma once
// Shared by the fight's scene tests: a headless engine with both physics worlds and the null
// audio back end, and the pieces of a map scene the fight needs, built small: the pools with the
// real templates, the aiming stick, the score keeper, the sounds, the canvas and the character.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/CombatTemplates.h"
#include "content/RunTemplates.h"
#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "core/RunStats.h"
#include "enemies/IniCanvas.h"
#include "enemies/PathFinfingPrio.h"
#include "pickups/puntuacionEscena.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/input/FixedJoystick.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/CharacController.h"
#include "player/disparo.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida::combat_test {

/// Eleven sources in the controller's order; long clips so nothing ends by itself in a test.
inline const char* const kClips[11] = {"horda",  "fondo", "disparo", "bomba", "llamas", "explosiva",
                                       "muerte", "dano",  "powerup", "cavar", "escudo"};

class CombatTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    CombatTest() {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        Physics2D::resetCollisionMatrix();
        RunStats::reset();
        olvidarInstancias();
        engine.addSystem(&world);
        engine.addSystem(&world3d);
        auto clip = std::make_shared<AudioClip>();
        clip->samples.assign(44100 * 30, 0);
        for (const char* c : kClips) audio.addClip(c, clip);
    }
    ~CombatTest() override {
        Physics2D::resetCollisionMatrix();
        olvidarInstancias();
        Log::setConsoleEnabled(true);
    }
    /// The single instances point into this test's engine, which does not tell its objects when
    /// it goes: no later test may find them.
    static void olvidarInstancias() {
        gamePlaySoundController::instance = nullptr;
        puntuacionEscena::pE = nullptr;
        DatosJugador::Dj = nullptr;
        PathFinfingPrio::pF = nullptr;
        MenuPausa::isPaused = false;
        Pull::confiActual = Pull::Configuracion::alto;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
    }
    /// Frames of exactly one physics step each.
    void steps(int n = 1) {
        for (int i = 0; i < n; ++i) engine.runFrame(Engine::kFixedDeltaTime);
    }

    // ---- scene pieces; call inside build() so that everything wakes together ----

    /// The profile, with the upgrade levels a test sets; its own start (settings, scene loads) is
    /// kept out of the way.
    DatosJugador& perfil() {
        auto& dj = engine.createObject("DatosJugador").addComponent<DatosJugador>();
        dj.setEnabled(false);
        DatosJugador::Dj = &dj;
        return dj;
    }
    FixedJoystick& palanca() {
        auto& j = engine.createObject("Fixed Joystick").addComponent<FixedJoystick>();
        j.setOverride(Vec2{});
        return j;
    }
    puntuacionEscena& marcador() {
        return engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
    }
    gamePlaySoundController& sonidos() {
        GameObject& o = engine.createObject("gamePlaySoundController");
        std::vector<AudioSource*> fuentes;
        for (const char* c : kClips) {
            auto& s = o.addComponent<AudioSource>();
            s.clip = c;
            fuentes.push_back(&s);
        }
        auto& g = o.addComponent<gamePlaySoundController>();
        g.audioSources = std::move(fuentes);
        return g;
    }
    IniCanvas& lienzo() {
        GameObject& c = engine.createObject("Canvas");
        auto& ini = c.addComponent<IniCanvas>();
        ini.barraLapida = content::barraLapidaTemplate();
        return ini;
    }
    /// The pools with the fight's templates (and the run's zombie) and small stocks.
    Pull& pools(int zombies = 0, int lapidas = 0, int balas = 4, int range = 0,
                int balasEnemigas = 4) {
        engine.createObject("PathFinfingPrio").addComponent<PathFinfingPrio>();
        auto& p = engine.createObject("Pull").addComponent<Pull>();
        content::installCombatTemplates(p);
        p.esqueleto = content::zombieTemplate();
        p.numeroEsquePull = zombies;
        p.numeroLapidasPull = lapidas;
        p.numeroBalas0Pull = balas;
        p.numeroBalasExplosivasPull = 2;
        p.numeroBalasEnemigasPull = balasEnemigas;
        p.numeroRangePull = range;
        p.maxPrio = 10;
        p.maxNumEsque = 100;
        p.maxNumRange = 10;
        p.maxNumLapi = 10;
        return p;
    }
    /// The character: tag "Player", a dynamic round body, health and the weapon with its flame.
    GameObject& personaje(Vec2 at = {0, 0}) {
        GameObject& o = engine.createObject("Personaje(Clone)");
        o.setTag("Player");
        o.setLayer(layers::Player);
        o.transform().setPosition(at);
        auto& rb = o.addComponent<Rigidbody2D>();
        rb.freezeRotation = true;
        rb.linearDrag = 50;  // stands where the test puts it
        o.addComponent<CircleCollider2D>().radius = 0.38f;
        o.addComponent<SphereCollider3D>().radius = 0.38f;
        o.addComponent<CharacController>();
        content::armarPersonaje(o);
        return o;
    }
    /// A wall tagged "pared": a static box.
    GameObject& pared(Vec2 at, Vec2 size) {
        GameObject& o = engine.createObject("Pared");
        o.setTag("pared");
        o.setLayer(layers::Wall);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider2D>().size = size;
        return o;
    }

    Engine engine{7};
    PhysicsWorld2D world;
    PhysicsWorld3D world3d;
    AudioSystem audio{engine};
};

}  // namespace lapida::combat_test
