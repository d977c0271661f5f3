#pragma once
// Internal to the physics folder: the world's record of one Box2D body.
#include <vector>

#include <box2d/box2d.h>

#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class Collider2D;
class Rigidbody2D;

namespace physics_detail {

struct BodyRecord {
    b2Body* body = nullptr;
    GameObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null: the static body of one collider without a rigid body
    std::vector<Collider2D*> colliders;
    // The transform's pose at the last sync, and the body's pose right after it.
    Vec2 tfPos;
    float tfRot = 0;
    b2Vec2 bodyPos{0, 0};
    float bodyAngle = 0;
    bool restoreVelocity = false;
    b2Vec2 savedVelocity{0, 0};
    std::size_t index = 0;  // slot in the world's list
};

inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }
inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }

/// Re-filtered pairs are only looked for at the end of a step; a same-place teleport makes Box2D
/// look at the start of the next one, so a layer change shows in the very next step.
inline void touch(b2Body* b) { b->SetTransform(b->GetPosition(), b->GetAngle()); }

/// True while layers a and b may touch (the project's collision matrix).
bool layersTouch(int a, int b);

}  // namespace physics_detail
}  // namespace lapida
