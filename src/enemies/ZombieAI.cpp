#include "enemies/ZombieAI.h"

#include "core/ControladorNivel1.h"
#include "core/Pull.h"
#include "enemies/GenericEnemy.h"
#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void ZombieAI::awake() {
    iniWaitpointDistance = nextWaipointDistance;
    target = ControladorNivel1::pers;
}

void ZombieAI::onEnable() {
    Pull::CambioDificultad.subscribe(*this, [this] { ajustarDificultad(); });
    ajustarDificultad();
}

void ZombieAI::onDisable() { Pull::CambioDificultad.unsubscribe(*this); }

void ZombieAI::ajustarDificultad() {
    cancelInvoke("UpdatePath");
    float r = refrescoAlto;
    if (Pull::confiActual == Pull::Configuracion::medio) r = refrescoMedio;
    else if (Pull::confiActual == Pull::Configuracion::bajo) r = refrescoBajo;
    invokeRepeating("UpdatePath", 0.0f, r, [this] { UpdatePath(); });
}

void ZombieAI::UpdatePath() {
    // A pooled zombie keeps its schedule but has nowhere to go until it is out again.
    if (calculando || !gameObject().activeInHierarchy() || !seeker || !rb || !target) return;
    Vec2 from = rb->position();
    seeker->startPath(from, target->transform().position().xy(), [this](PathResult&& p) { OnPathComplete(p); });
    calculando = true;
}

void ZombieAI::OnPathComplete(const PathResult& p) {
    if (!p.ok()) return;
    std::vector<Vec3> pts;
    pts.reserve(p.waypoints.size());
    for (Vec2 v : p.waypoints) pts.emplace_back(v, 0.0f);
    path = std::move(pts);
    currentWaipoint = 0;
}

void ZombieAI::fixedUpdate() {
    // Checked before anything else so that a zombie whose search failed asks again instead of
    // standing still for the rest of the run.
    if (calculando && seeker && seeker->isDone()) calculando = false;
    if (!path) return;
    const int n = static_cast<int>(path->size());
    if (currentWaipoint >= n) {
        reachEndOfPath = true;
        if (myEnemy->tienePunto) myEnemy->soltarPunto();
        return;
    }
    reachEndOfPath = false;
    Vec3 wp = (*path)[static_cast<std::size_t>(currentWaipoint)];
    Vec2 w = wp.xy();
    Vec2 pos = rb->position();
    Vec2 dir = (w - pos).normalized();
    if (!calculando && rotateZombie) rotateZombie->rotateDir(dir);
    if (myEnemy->tienePunto) {
        rb->addForce(dir * speed * Engine::kFixedDeltaTime);
    } else {
        myEnemy->reservarPunto(wp);
    }
    if (Vec2::distance(pos, w) <= nextWaipointDistance) {
        if (myEnemy->tienePunto) myEnemy->soltarPunto();
        currentWaipoint += 1;
    }
    nextWaipointDistance = (currentWaipoint == n - 1) ? 0.1f : iniWaitpointDistance;
}

}  // namespace lapida
