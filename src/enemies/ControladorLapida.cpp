/*
 * Runs a tombstone that releases zombies on a repeating countdown until the player digs it up.
 * crearBarra() draws the first countdown and sends the canvas a message with its data; the bar
 * arrives through the EncontrarBarra message, and update() then shrinks it as time passes. At zero
 * soltarOleada() spawns through the pool, or widens the slowing area when the horde is full.
 * cavar() scores the dig, hides the bar and returns the tombstone to the pool, from which
 * salirPull() places it again with the same bar.
 */
#include "enemies/ControladorLapida.h"

#include <algorithm>

#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "core/RunStats.h"
#include "enemies/GeneracionEnemigos.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/render/SpriteRenderer.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

int ControladorLapida::sortearContador() const {
    return Random::shared().range(tiempomin, tiempomax);
}

void ControladorLapida::awake() {
    canvas = Engine::get().find("Canvas");
}

void ControladorLapida::start() {
    if (!canvas) canvas = Engine::get().find("Canvas");
    puntu = puntuacionEscena::pE;
    if (GameObject* g = Engine::get().find("GeneradorEnemigos"))
        generador = g->getComponent<GeneracionEnemigos>();
}

void ControladorLapida::crearBarra() {
    contador = static_cast<float>(sortearContador());
    if (!canvas) canvas = Engine::get().find("Canvas");
    tempStorage = BarraLapidaDatos{pos ? pos->transform().position() : transform().position(),
                                   contador, idLapida, &gameObject()};
    if (canvas) canvas->sendMessage("crearBarra", tempStorage);
    encendido = true;
}

void ControladorLapida::onMessage(std::string_view name, const std::any& arg) {
    if (name != "EncontrarBarra") return;
    // The pointer form of any_cast gives null for another type, so a message with the wrong
    // payload is ignored instead of throwing.
    if (auto* b = std::any_cast<GameObject*>(&arg)) EncontrarBarra(*b);
}

void ControladorLapida::EncontrarBarra(GameObject* barraLapida) {
    barrala = barraLapida;
    // Cleared first, so that update() does not go on scaling the previous bar's sprite when the
    // new bar is null.
    barra = nullptr;
    if (!barraLapida) return;
    // The fill is the bar's child named "Relleno"; a bar of one sprite shrinks whole.
    GameObject* relleno = barraLapida->findChild("Relleno");
    barra = (relleno ? relleno : barraLapida)->getComponent<SpriteRenderer>();
}

void ControladorLapida::desactivarBarra() {
    if (barrala) barrala->setActive(false);
}

void ControladorLapida::salirPull(Vec3 p) {
    if (barrala) {
        barrala->setActive(true);
        barrala->transform().setPosition(p - kDesplazamientoBarra);
    }
    encendido = true;
    transform().setPosition(p);
    transform().setRotation(0);
    // Undoes the growth from the earlier placement, so the slowing area starts at its normal size.
    if (ralentizacion) ralentizacion->transform().setLocalScale({1, 1, 1});
    RunStats::current().tombstonesPlaced++;
}

void ControladorLapida::update() {
    // Nothing counts down until crearBarra() or salirPull() has switched the tombstone on.
    if (!encendido) return;
    contador -= Time::deltaTime();
    // The divisor is fixed and not the time drawn: 10 seconds left gives a width of 0.5 whatever
    // the countdown started from.
    if (barra) barra->transform().setLocalScale({contador / 20.0f, 0.5f, 0});
    if (contador < 0) {
        soltarOleada();
        contador = static_cast<float>(sortearContador());
    }
}

void ControladorLapida::soltarOleada() {
    if (!pull) return;
    Random& rnd = Random::shared();
    const Vec3 sitio = pos ? pos->transform().position() : transform().position();
    // Makes one try more than enemigos, so a value of 2 gives three. The cap is checked on each
    // try, so one wave can spawn some zombies and spend its remaining tries on growth.
    for (int i = 0; i < enemigos + 1; ++i) {
        if (static_cast<int>(pull->esqueUsados.size()) < pull->maxNumEsque) {
            const float a = static_cast<float>(rnd.range(0, 2));
            const float b = static_cast<float>(rnd.range(0, 2));
            const Vec3 p = sitio + Vec3{a, b, 0};
            pull->sacarPullEsque(p, generador ? generador->getRotation(p) : 0.0f);
        } else if (ralentizacion) {
            Transform& t = ralentizacion->transform();
            const Vec3 s = t.localScale();
            // The second term stops growth at the limit: if that were 3 and the scale 2.5, the
            // factor could be at most 1.2, landing on 3. The tiny floor avoids dividing by zero,
            // and a factor of 1 or less changes nothing, so the area never shrinks here.
            const float f =
                std::min(kCrecimientoRalentizacion, maxEscalaRalentizacion / std::max(s.x, 1e-6f));
            if (f > 1) t.setLocalScale({s.x * f, s.y * f, s.z * f});
        }
    }
}

void ControladorLapida::cavar(const GameObject& quien, bool conSonido) {
    // Once per placement: the 2D and 3D triggers (and enter and stay) may all report one touch.
    if (enLibres || MenuPausa::isPaused || !quien.compareTag("Player")) return;
    if (conSonido)
        if (auto* s = gamePlaySoundController::instance) s->cavar();
    if (puntu) puntu->sumarPuntos(kPuntosCavar);
    RunStats::current().tombstonesDug++;
    // The bar is a separate object, so it is hidden here before the tombstone goes back to the
    // pool.
    desactivarBarra();
    if (pull) pull->meterPullLapida(this);
}

void ControladorLapida::onTriggerEnter2D(Collider2D& other) {
    cavar(other.gameObject(), true);
}
// A touch refused on entry because the game was paused is taken here, while the player is still in
// contact.
void ControladorLapida::onTriggerStay2D(Collider2D& other) {
    cavar(other.gameObject(), true);
}
// Digs in the same way but without the sound.
void ControladorLapida::onTriggerEnter3D(Collider3D& other) {
    cavar(other.gameObject(), false);
}

}  // namespace lapida
