/*
 * A touch by the object tagged "Player" leads to detonar, which runs the blast shared by all bombs
 * and schedules the virtual clean. The subclasses differ only in which clearing calls they make on
 * the pool found at start.
 */
#include "pickups/Bomba.h"

#include "core/Feedback.h"

#include "run/Pull.h"
#include "pickups/ObjetoGenerico.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

namespace {
constexpr float kRetrasoLimpieza = 0.15f;  // the blast reaches the edges of the map
constexpr float kVidaTrasExplotar = 1.2f;  // the blast animation plays out
}  // namespace

void Bomba::start() {
    pull = Engine::get().findObjectOfType<Pull>();
    myAnim = getComponent<Animator>();
}

void Bomba::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("Player")) detonar();
}

void Bomba::detonar() {
    if (myAnim) {
        // Read before the flag is set: a first blast relies on the parameter alone, and only a
        // repeat restarts the state explicitly.
        const bool yaSonaba = myAnim->getBool("play");
        myAnim->setBool("play", true);
        if (yaSonaba) myAnim->play(estadoExplosion);
    }
    if (auto* s = gamePlaySoundController::instance) s->explosionBomba();
    Feedback::explosionEn(transform().position().xy());
    invoke("clean", kRetrasoLimpieza, [this] { clean(); });
    // Animation, sound, feedback and clearing happen again on each touch; the steps below are
    // one-time set-up.
    if (detonada_) return;
    detonada_ = true;
    if (auto* sr = getComponent<SpriteRenderer>()) sr->setSortingOrder(ordenExplosion);
    // Its lifetime on the map must not end the blast before the clearing.
    if (auto* og = getComponent<ObjetoGenerico>()) og->conservar();
    Engine::get().destroy(&gameObject(), kVidaTrasExplotar);
}

void BombaLapidas::clean() {
    if (pull) pull->limpiarLapida();
}

void BombaMateria::clean() {
    // Without a pool in the scene the blast still plays and nothing is cleared.
    if (!pull) return;
    pull->limpiarRange();
    pull->limpiarZombies();
}

void BombaTotal::clean() {
    if (!pull) return;
    pull->limpiarRange();
    pull->limpiarZombies();
    pull->limpiarLapida();
}

}  // namespace lapida
