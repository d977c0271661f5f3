/*
 * Converts points between a transform's own space and the world, scaling, then rotating, then
 * moving, and undoing these steps in reverse on the way back.
 */
#include "platform/engine/Transform.h"

#include "platform/engine/GameObject.h"

namespace lapida {

Vec3 Transform::transformPoint(Vec3 l) const {
    Vec3 s = lossyScale();
    Vec2 r = Vec2{l.x * s.x, l.y * s.y}.rotated(rotation());
    Vec3 p = position();
    return {p.x + r.x, p.y + r.y, p.z + l.z * s.z};
}

Vec3 Transform::inverseTransformPoint(Vec3 w) const {
    Vec3 p = position();
    Vec3 s = lossyScale();
    Vec2 r = Vec2{w.x - p.x, w.y - p.y}.rotated(-rotation());
    // A zero scale flattens its axis and the coordinate cannot be recovered, so it reads as 0.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(r.x, s.x), div(r.y, s.y), div(w.z - p.z, s.z)};
}

// Needs a parent; lossyScale() checks for one before calling.
Vec3 Transform::scaleUnderParent() const {
    Vec3 ps = parent_->lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

}  // namespace lapida
