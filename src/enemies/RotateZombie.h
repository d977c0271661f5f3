#pragma once
// Turns an enemy towards where it walks or aims, a few degrees per call.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GameObject;

class RotateZombie : public Component {
public:
    float rotSpeedWalking = 4;
    float rotSpeedAiming = 5;
    bool active = true;

    void rotateDir(Vec2 dir) { turn(dir, rotSpeedWalking); }
    void rotateToTarget(const GameObject& target);

    /// The facing angle of a direction: 90 − atan2(x, y), i.e. its angle from +x.
    static float facingAngle(Vec2 dir);

private:
    void turn(Vec2 dir, float maxDegrees);
};

}  // namespace lapida
