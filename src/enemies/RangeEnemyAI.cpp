/*
 * Walks a ranged enemy along its stored path. Each fixed step turns it towards the current
 * waypoint, pushes the body and moves on to the next one once within nextWaipointDistance.
 */
#include "enemies/RangeEnemyAI.h"

#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/PathService.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void RangeEnemyAI::OnPathComplete(const PathResult& p) {
    PathFollower::OnPathComplete(p);
    // After an error calculando stays set here; requestDone clears it in a later walking step,
    // once the seeker is done.
    if (p.ok()) calculando = false;
}

void RangeEnemyAI::fixedUpdate() {
    quietoSiCongelado();
    if (!andar) return;
    requestDone();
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
