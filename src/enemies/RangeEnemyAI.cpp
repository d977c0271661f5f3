#include "enemies/RangeEnemyAI.h"

#include "core/ControladorNivel1.h"
#include "core/Pull.h"
#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void RangeEnemyAI::awake() {
    iniWaitpointDistance = nextWaipointDistance;
    target = ControladorNivel1::pers;
}

void RangeEnemyAI::onEnable() {
    Pull::CambioDificultad.subscribe(*this, [this] { ajustarDificultad(); });
    ajustarDificultad();
}

void RangeEnemyAI::onDisable() {
    Pull::CambioDificultad.unsubscribe(*this);
}

void RangeEnemyAI::ajustarDificultad() {
    cancelInvoke("UpdatePath");
    float r = refrescoAlto;
    if (Pull::confiActual == Pull::Configuracion::medio)
        r = refrescoMedio;
    else if (Pull::confiActual == Pull::Configuracion::bajo)
        r = refrescoBajo;
    invokeRepeating("UpdatePath", 0.0f, r, [this] { UpdatePath(); });
}

void RangeEnemyAI::UpdatePath() {
    // Scheduled calls go on while the enemy waits in the pool; it has nowhere to go until it is
    // out.
    if (calculando || !gameObject().activeInHierarchy() || !seeker || !rb || !target) return;
    seeker->startPath(rb->position(), target->transform().position().xy(),
                      [this](PathResult&& p) { OnPathComplete(p); });
    calculando = true;
}

void RangeEnemyAI::OnPathComplete(const PathResult& p) {
    if (!p.ok()) return;
    // Reuses the old path's storage: a path a few tenths of a second costs no allocation once warm.
    if (!path) path.emplace();
    path->clear();
    for (Vec2 v : p.waypoints) path->emplace_back(v, 0.0f);
    currentWaipoint = 0;
    calculando = false;
}

void RangeEnemyAI::fixedUpdate() {
    if (!andar) return;
    // As for the zombies: checked before the path so that an enemy whose first search failed
    // asks again instead of standing for the rest of the run.
    if (calculando && seeker && seeker->isDone()) calculando = false;
    if (!path || !rb) return;
    const int n = static_cast<int>(path->size());
    if (currentWaipoint >= n) {
        reachEndOfPath = true;
        return;
    }
    reachEndOfPath = false;
    const Vec2 w = (*path)[static_cast<std::size_t>(currentWaipoint)].xy();
    const Vec2 pos = rb->position();
    const Vec2 dir = (w - pos).normalized();
    if (!calculando && rotateZombie) rotateZombie->rotateDir(dir);
    rb->addForce(dir * speed * Engine::kFixedDeltaTime);
    if (Vec2::distance(pos, w) <= nextWaipointDistance) currentWaipoint += 1;
}

}  // namespace lapida
