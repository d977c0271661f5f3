/*
 * Turns an enemy by at most a fixed number of degrees per call, so its turning rate follows how
 * often callers ask.
 */
#include "enemies/RotateZombie.h"

#include <cmath>

#include "platform/engine/GameObject.h"

namespace lapida {

// Up (0, 1) gives 90, left (-1, 0) gives 180 and down (0, -1) gives -90.
float RotateZombie::facingAngle(Vec2 dir) { return 90.0f - std::atan2(dir.x, dir.y) * 180.0f / kPi; }

void RotateZombie::rotateToTarget(const GameObject& target) {
    Vec2 d = (target.transform().position().xy() - transform().position().xy()).normalized();
    turn(d, rotSpeedAiming);
}

void RotateZombie::turn(Vec2 dir, float maxDegrees) {
    if (!active) return;
    float current = transform().rotation();
    float target = facingAngle(dir);
    float delta = mathf::deltaAngle(current, target);
    // With a limit of 4, a difference of 90 turns 4, while -3 turns the full -3 and lands on
    // target.
    float step = std::fabs(delta) <= maxDegrees ? delta : (delta > 0 ? maxDegrees : -maxDegrees);
    transform().setRotation(current + step);
}

}  // namespace lapida
