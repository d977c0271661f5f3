#include "enemies/ZombieAI.h"

#include "enemies/GenericEnemy.h"
#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

void ZombieAI::start() {
    if (auto* c = getComponent<CircleCollider2D>()) radio_ = c->radius;
    // Zombies made together look on different steps.
    if (myEnemy) mirada_ = myEnemy->prioridad % kPasosEntreMiradas;
}

bool ZombieAI::empujarDirecto() {
    if (!target || !rb) return false;
    const Vec2 pos = rb->position();
    const Vec2 hacia = target->transform().position().xy() - pos;
    const float d = hacia.length();
    if (!(d > 1e-4f)) return false;
    if (++mirada_ >= kPasosEntreMiradas) {
        mirada_ = 0;
        // A body-wide look, a little slimmer than the body so that a wall it leans on does not
        // count as in the way.
        directo_ = radio_ > 0 ? !Physics2D::circleCast(pos, radio_ * 0.9f, hacia, d,
                                                        layerBit(layers::Wall))
                              : !Physics2D::raycast(pos, hacia, d, layerBit(layers::Wall));
    }
    if (!directo_) return false;
    const Vec2 dir = hacia / d;
    if (rotateZombie) rotateZombie->rotateDir(dir);
    rb->addForce(dir * speed * Engine::kFixedDeltaTime);
    return true;
}

void ZombieAI::fixedUpdate() {
    quietoSiCongelado();
    requestDone();
    if (!path) return;
    const int n = static_cast<int>(path->size());
    if (currentWaipoint >= n) {
        reachEndOfPath = true;
        if (myEnemy->tienePunto) myEnemy->soltarPunto();
        empujarDirecto();
        return;
    }
    reachEndOfPath = false;
    Vec3 wp = (*path)[static_cast<std::size_t>(currentWaipoint)];
    Vec2 w = wp.xy();
    Vec2 pos = rb->position();
    // The last leg: no waypoint to claim or hold when the character can be walked at directly.
    if (currentWaipoint == n - 1 && empujarDirecto()) {
        if (myEnemy->tienePunto) myEnemy->soltarPunto();
        if (Vec2::distance(pos, w) <= nextWaipointDistance) currentWaipoint += 1;
        return;
    }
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
