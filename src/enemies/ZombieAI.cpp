#include "enemies/ZombieAI.h"

#include "enemies/GenericEnemy.h"
#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void ZombieAI::fixedUpdate() {
    quietoSiCongelado();
    requestDone();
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
