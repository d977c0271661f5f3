/*
 * Moves an explosive bullet in a straight line and bursts it on contact with an enemy or a wall.
 * inicializar sets the direction, update sweeps the bullet along it, and the trigger callback
 * picks a single or a double explosion. Both paths end in destroying the object, and onDestroy
 * then tells the pool to forget it.
 */
#include "player/BalaExplosiva.h"

#include "run/Pull.h"
#include "core/RunStats.h"
#include "platform/engine/GameObject.h"
#include "platform/input/FixedJoystick.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/SweptMove.h"
#include "platform/render/SpriteRenderer.h"
#include "player/ControlBala0.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {
namespace {
// A shot stops at the first wall or enemy in its way, however long the frame.
constexpr std::uint32_t kMascaraDisparo = layerBit(layers::Wall) | layerBit(layers::Enemy);
}  // namespace

void BalaExplosiva::inicializar() {
    if (FixedJoystick* j = ControlBala0::joystickApuntado()) {
        const Vec2 d = j->direction().normalized();
        // A stick at rest gives no direction, so the previous one is kept; a zero vector would
        // leave the bullet hanging in place.
        if (d != Vec2{}) direccion = d;
    }
}

void BalaExplosiva::update() {
    // Scaled by frame time: at speed 11 a frame of 0.02 s moves it 0.22 units.
    const Vec2 paso = direccion * (velocidad * Time::deltaTime());
    transform().setPosition(Vec3{sweptShotMove(gameObject(), paso, kMascaraDisparo), transform().position().z});
}

void BalaExplosiva::onTriggerEnter2D(Collider2D& other) {
    // Once destroyed (at the end of this frame) it must not burst again on another contact.
    if (explotada || gameObject().destroyPending()) return;
    const GameObject& o = other.gameObject();
    if (!o.compareTag("Enemy") && !o.compareTag("pared")) return;
    if (DatosJugador::Dj && DatosJugador::Dj->RamaE == kNivelDobleExplosion) {
        startRoutine(dobleExplosion());
        return;
    }
    explotar();
    Engine::get().destroy(&gameObject());
}

// Each burst adds to the statistics, so a double explosion counts as two.
void BalaExplosiva::explotar() {
    if (explosion) Engine::get().instantiate(explosion, transform().position(), 0);
    if (auto* s = gamePlaySoundController::instance) s->balasExplosivas();
    RunStats::current().explosions++;
}

Routine BalaExplosiva::dobleExplosion() {
    // Set before the wait, because the object stays alive through it and could touch something
    // else. Hiding the sprite and stopping the movement make the second burst appear at the same
    // spot.
    explotada = true;
    explotar();
    if (sprite) sprite->setEnabled(false);
    velocidad = 0;
    co_await waitSeconds(kEsperaDobleExplosion);
    explotar();
    // Nothing suspends between here and destroy, so no contact can slip in; afterwards
    // destroyPending blocks them.
    explotada = false;
    if (sprite) sprite->setEnabled(true);
    Engine::get().destroy(&gameObject());
}

void BalaExplosiva::onDestroy() {
    if (pull) pull->olvidarBalaExplosiva(this);
}

}  // namespace lapida
