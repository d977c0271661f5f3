#pragma once
// Internal to the physics folder: the world's record of one Box2D body.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {

class Collider2D;
class Rigidbody2D;

namespace physics_detail {

// What the sync before a step reads of every body fills the first cache line; the poses the
// sync after it reads and writes, the second.
struct alignas(64) BodyRecord {
    b2Body* body = nullptr;
    GameObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null: the static body of one collider without a rigid body
    // The transform chain as the world last read or wrote it: the parents' ids (tfParents) and
    // the sum of the versions of the object's transform and theirs. Versions only grow, so the
    // same parents with the same sum means nothing above or at the object has been moved by code
    // since.
    std::uint64_t tfVersions = 0;
    std::vector<Collider2D*> colliders;
    int tfDepth = -1;  // -1: not noted (or too deep to note)
    bool restoreVelocity = false;
    // The object's layer as the last sync left its colliders, all on the object itself; -1 when
    // some collider sits on a child object or the colliders changed since (always compared).
    std::int8_t syncedLayer = -1;
    // The transform's pose at the last sync, and the body's pose right after it.
    b2Vec2 bodyPos{0, 0};
    float bodyAngle = 0;
    float tfRot = 0;
    Vec2 tfPos;
    static constexpr int kChain = 4;
    std::uint64_t tfParents[kChain] = {};
    b2Vec2 savedVelocity{0, 0};
    std::size_t index = 0;  // slot in the world's list
};

/// Puts a collider on a body record (or none), with what a contact hook reads of it.
inline void setRecord(Collider2D& c, BodyRecord* rec) {
    c.rec_ = rec;
    c.rigidbody_ = rec ? rec->rigidbody : nullptr;
    GameObject* bodyObj = c.rigidbody_ ? &c.rigidbody_->gameObject() : nullptr;
    c.bodyObject_ = bodyObj != &c.gameObject() ? bodyObj : nullptr;
}

/// Notes the transform chain as just read or written by the world.
inline void noteTransform(BodyRecord& rec, const GameObject& obj) {
    std::uint64_t sum = obj.transform().version();
    if (!obj.parent()) {  // most bodies: a root alone
        rec.tfVersions = sum;
        rec.tfDepth = 0;
        return;
    }
    int depth = 0;
    for (const GameObject* p = obj.parent(); p; p = p->parent()) {
        if (depth == BodyRecord::kChain) {
            rec.tfDepth = -1;
            return;
        }
        rec.tfParents[depth++] = p->id();
        sum += p->transform().version();
    }
    rec.tfVersions = sum;
    rec.tfDepth = depth;
}

/// Nothing has changed the transform chain since the world last noted it.
inline bool transformUnchanged(const BodyRecord& rec, const GameObject& obj) {
    if (rec.tfDepth == 0) return !obj.parent() && obj.transform().version() == rec.tfVersions;
    if (rec.tfDepth < 0) return false;
    std::uint64_t sum = obj.transform().version();
    int depth = 0;
    for (const GameObject* p = obj.parent(); p; p = p->parent()) {
        if (depth == rec.tfDepth || rec.tfParents[depth] != p->id()) return false;
        ++depth;
        sum += p->transform().version();
    }
    return depth == rec.tfDepth && sum == rec.tfVersions;
}

inline Vec2 fromB2(b2Vec2 v) {
    return {v.x, v.y};
}
inline b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}

/// Re-filtered pairs are only looked for at the end of a step; a same-place teleport makes Box2D
/// look at the start of the next one, so a layer change shows in the very next step.
inline void touch(b2Body* b) {
    b->SetTransform(b->GetPosition(), b->GetAngle());
}

/// True while layers a and b may touch (the project's collision matrix).
bool layersTouch(int a, int b);
/// The layers that `layer` may touch, as bits (all of them for a layer outside the matrix).
std::uint32_t touchMask(int layer);
/// Whether `layer` is one of `mask`'s, or, outside the matrix, whether `others` holds.
inline bool inLayers(int layer, std::uint32_t mask, bool others) {
    return layer >= 0 && layer < layers::kCount ? ((mask >> layer) & 1u) != 0 : others;
}

}  // namespace physics_detail
}  // namespace lapida
