#include "enemies/PathFollower.h"

#include "run/ControladorNivel1.h"
#include "run/Pull.h"
#include "platform/engine/GameObject.h"
#include "platform/pathfinding/PathService.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void PathFollower::awake() {
    iniWaitpointDistance = nextWaipointDistance;
    target = ControladorNivel1::pers;
}

void PathFollower::onEnable() {
    Pull::CambioDificultad.subscribe(*this, [this] { ajustarDificultad(); });
    ajustarDificultad();
}

void PathFollower::onDisable() { Pull::CambioDificultad.unsubscribe(*this); }

void PathFollower::ajustarDificultad() {
    cancelInvoke("UpdatePath");
    float r = refrescoAlto;
    if (Pull::confiActual == Pull::Configuracion::medio) r = refrescoMedio;
    else if (Pull::confiActual == Pull::Configuracion::bajo) r = refrescoBajo;
    invokeRepeating("UpdatePath", 0.0f, r, [this] { UpdatePath(); });
}

void PathFollower::UpdatePath() {
    // A pooled enemy keeps its schedule but has nowhere to go until it is out again.
    if (calculando || !gameObject().activeInHierarchy() || !seeker || !rb || !target) return;
    seeker->startPath(rb->position(), target->transform().position().xy(),
                      [this](PathResult&& p) { OnPathComplete(p); });
    calculando = true;
}

void PathFollower::OnPathComplete(const PathResult& p) {
    if (!p.ok()) return;
    // Reuses the old path's storage: a new path every few tenths of a second costs no allocation.
    if (!path) path.emplace();
    path->clear();
    for (Vec2 v : p.waypoints) path->emplace_back(v, 0.0f);
    currentWaipoint = 0;
}

void PathFollower::quietoSiCongelado() {
    if (speed == 0 && rb) rb->setVelocity({});
}

void PathFollower::requestDone() {
    if (calculando && seeker && seeker->isDone()) calculando = false;
}

}  // namespace lapida
