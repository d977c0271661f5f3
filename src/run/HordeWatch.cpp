/*
 * Adds up game time, frame by frame, while at least one zombie is in use and none closes in on the
 * character. A frame in which the chase is on, or in which there is nothing to judge, sets the
 * running stretch back to zero; the longest one is kept apart and survives those resets.
 */
#include "run/HordeWatch.h"

#include <algorithm>

#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ZombieAI.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody2D.h"
#include "run/ControladorNivel1.h"
#include "run/Pull.h"

namespace lapida {
namespace {
// Slower than this towards the character is standing, not chasing.
constexpr float kAcercandose = 0.05f;
}  // namespace

void HordeWatch::observe() {
    const float dt = Time::deltaTime();  // 0 while paused: a pause is not a standstill
    if (!pull_) pull_ = Engine::get().findObjectOfType<Pull>();
    Pull* p = pull_.get();
    GameObject* pj = ControladorNivel1::pers;
    if (!p || !pj || p->esqueUsados.empty() || dt <= 0) {
        current_ = 0;
        return;
    }
    const Vec2 hacia = pj->transform().position().xy();
    bool congelado = true, acercandose = false;
    for (ComportamientoEsqueleto* z : p->esqueUsados) {
        ZombieAI* ai = z->ai;
        if (!ai || !ai->rb) continue;
        // One zombie with a speed is enough to rule out a freeze. If no zombie has a body to read,
        // the flag stays true and the stretch resets.
        if (ai->speed != 0) congelado = false;
        const Vec2 dir = (hacia - ai->rb->position()).normalized();
        // The dot product with a unit vector gives the closing speed: velocity (3, 4) with the
        // character straight along x counts as 3, and a purely sideways slide counts as 0.
        if (Vec2::dot(ai->rb->velocity(), dir) > kAcercandose) {
            acercandose = true;
            break;
        }
    }
    if (acercandose || congelado) {
        current_ = 0;
        return;
    }
    current_ += dt;
    longest_ = std::max(longest_, current_);
}

}  // namespace lapida
