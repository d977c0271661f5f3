/*
 * Runs a chasing enemy through its frozen, moving and pooled states: the speed its ZombieAI had in
 * awake() is what Restaurar() puts back after VelACero() has zeroed it, so awake() must come
 * before either.
 */
#include "enemies/ComportamientoEsqueleto.h"

#include "run/Pull.h"
#include "enemies/RotateZombie.h"
#include "enemies/ZombieAI.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/Engine.h"

namespace lapida {

void ComportamientoEsqueleto::awake() {
    if (ai) velanterior = ai->speed;
}

void ComportamientoEsqueleto::start() {
    character = Engine::get().find("Personaje(Clone)");
    if (ai) ai->target = character;
    pathPrio = PathFinfingPrio::pF;
    puntu = puntuacionEscena::pE;
}

void ComportamientoEsqueleto::VelACero() {
    if (ai) ai->speed = 0;
    if (rot) rot->active = false;
}

void ComportamientoEsqueleto::Restaurar() {
    if (ai) ai->speed = velanterior;
    if (rot) rot->active = true;
}

void ComportamientoEsqueleto::entrarPull() {
    if (pull) pull->meterPullEsque(this);
}

// Ends in Restaurar(), so a zombie that was frozen when it entered the pool comes out moving.
void ComportamientoEsqueleto::salirPull(Vec3 pos, float r) {
    transform().setPosition(pos);
    transform().setRotation(r);
    Restaurar();
}

}  // namespace lapida
