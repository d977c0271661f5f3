#include "player/disparo.h"

#include <cmath>

#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "core/Feedback.h"
#include "core/RunStats.h"
#include "platform/engine/Engine.h"
#include "platform/input/FixedJoystick.h"
#include "platform/physics/Collider2D.h"
#include "player/CharacController.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {
namespace {
gamePlaySoundController* sonido() {
    return gamePlaySoundController::instance;
}
}  // namespace

bool disparo::apuntando(Vec2 stick) {
    if (stick == Vec2{}) return false;
    // In double so that a stick of exactly 0.1 along an axis reads exactly 0.1, not a hair more.
    return std::hypot(static_cast<double>(stick.x), static_cast<double>(stick.y)) >
           static_cast<double>(kUmbralApuntar);
}

void disparo::start() {
    characterController = getComponent<CharacController>();
    personaje = &transform();
    tiempo = 0.3f;
    tiempoEntreDisparos = 0.2f;
    if (GameObject* j = Engine::get().find("Fixed Joystick"))
        joystickDisparo = j->getComponent<FixedJoystick>();
    if (GameObject* p = Engine::get().find("Pull")) pull = p->getComponent<Pull>();
    tipoDisparo = TipoDisparo::Normal;
    mostrarLlama(false);
    balasExplo = 0;
    const int ramaL = DatosJugador::Dj ? DatosJugador::Dj->RamaL : 0;
    if (Lanzallamas) {
        const bool grande = ramaL == 2 || ramaL >= 4;
        Lanzallamas->transform().setLocalScale(grande ? Vec3{0.85f, 0.8f, 1}
                                                      : Vec3{0.65f, 0.6f, 1});
    }
}

void disparo::update() {
    if (MenuPausa::isPaused) return;
    if (!characterController || !(characterController->health > 0)) return;
    const float dt = Time::deltaTime();

    // The guns fire only in the frame that reloads the timer. A flag rather than comparing the
    // timer with the interval: a countdown that lands exactly on 0.2 (or a frame of no time just
    // after a reload) would otherwise fire without the timer having run out.
    tiempo -= dt;
    bool recargado = false;
    if (tiempo < 0) {
        tiempo = tiempoEntreDisparos;
        recargado = true;
    }

    const Vec2 stick = joystickDisparo ? joystickDisparo->direction() : Vec2{};
    if (apuntando(stick)) {
        switch (tipoDisparo) {
            case TipoDisparo::Explosiva:
                if (recargado) DisparoExplosivo();
                break;
            case TipoDisparo::Normal:
                if (recargado) Disparar();
                break;
            case TipoDisparo::Lanzallamas:
                combustible -= dt;
                if (combustible <= 0) {
                    quitarLanzallamas();
                    sonidoLlama(false);
                } else {
                    mostrarLlama(true);
                    // Also when the flame is already showing: fuel picked up while aiming shows
                    // the flame at once, and it must not burn silently until the next aim.
                    if (!llamaSonando_) sonidoLlama(true);
                }
                break;
        }
    } else if (tipoDisparo == TipoDisparo::Lanzallamas) {
        mostrarLlama(false);
        sonidoLlama(false);
    }
}

void disparo::sonidoLlama(bool encendido) {
    llamaSonando_ = encendido;
    if (auto* s = sonido()) {
        if (encendido)
            s->lanzallamas();
        else
            s->pararLanzallamas();
    }
}

void disparo::Disparar() {
    if (!pull || !personaje) return;
    const float rot = personaje->rotation();
    const Vec2 boca = personaje->position().xy() + kBocaCanon.rotated(rot);
    pull->sacarPullBala0(Vec3{boca, personaje->position().z}, rot);
    Feedback::disparoHecho(boca, rot);
    if (auto* s = sonido()) s->disparoPistola();
    RunStats::current().shots++;
}

void disparo::DisparoExplosivo() {
    if (!pull || !personaje) return;
    pull->sacarPullBalaExplosiva(personaje->position(), personaje->rotation());
    Feedback::disparoHecho(personaje->position().xy() + kBocaCanon.rotated(personaje->rotation()),
                           personaje->rotation());
    if (auto* s = sonido()) s->disparoPistola();
    RunStats::current().shots++;
    balasExplo -= 1;
    if (balasExplo <= 0) tipoDisparo = TipoDisparo::Normal;
}

void disparo::ponerLanzallamas() {
    tipoDisparo = TipoDisparo::Lanzallamas;
    mostrarLlama(true);
    combustible = static_cast<float>(maxCombustible);
}

void disparo::quitarLanzallamas() {
    tipoDisparo = TipoDisparo::Normal;
    mostrarLlama(false);
}

void disparo::ponerDisparoExplosivo() {
    // A flame that was burning when the ammunition was picked up must also go quiet: nothing
    // else would stop its looping sound once the mode is no longer the flamethrower.
    if (llamaSonando_) sonidoLlama(false);
    tipoDisparo = TipoDisparo::Explosiva;
    balasExplo = maxBalasExplo;
    mostrarLlama(false);
}

void disparo::onTriggerEnter2D(Collider2D& other) {
    GameObject& o = other.gameObject();
    if (o.destroyPending()) return;  // already taken this step
    if (o.compareTag("combustible")) {
        if (auto* s = sonido()) s->powerUp();
        ponerLanzallamas();
        Engine::get().destroy(&o);
    } else if (o.compareTag("municionExplosiva")) {
        if (auto* s = sonido()) s->powerUp();
        ponerDisparoExplosivo();
        Engine::get().destroy(&o);
    }
}

void disparo::mostrarLlama(bool visible) {
    if (Lanzallamas && Lanzallamas->activeSelf() != visible) Lanzallamas->setActive(visible);
}

bool disparo::llamaVisible() const {
    return Lanzallamas && Lanzallamas->activeSelf();
}

}  // namespace lapida
