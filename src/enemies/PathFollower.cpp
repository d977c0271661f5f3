#include "enemies/PathFollower.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/pathfinding/PathService.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"
#include "run/ControladorNivel1.h"
#include "run/Pull.h"

namespace lapida {

void PathFollower::awake() {
    iniWaitpointDistance = nextWaipointDistance;
    target = ControladorNivel1::pers;
}

void PathFollower::onEnable() {
    Pull::CambioDificultad.subscribe(*this, [this] { ajustarDificultad(); });
    ajustarDificultad();
}

void PathFollower::onDisable() {
    Pull::CambioDificultad.unsubscribe(*this);
}

void PathFollower::ajustarDificultad() {
    cancelInvoke("UpdatePath");
    float r = refrescoAlto;
    if (Pull::confiActual == Pull::Configuracion::medio)
        r = refrescoMedio;
    else if (Pull::confiActual == Pull::Configuracion::bajo)
        r = refrescoBajo;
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
    // Room for a long way round at once, so that a path longer than any before costs no
    // allocation mid-run either (paths here are a handful of corners).
    if (path->capacity() < p.waypoints.size())
        path->reserve(std::max<std::size_t>(p.waypoints.size() * 2, kRoomWaypoints));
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
