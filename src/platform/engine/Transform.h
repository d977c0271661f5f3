#pragma once
// Position (with z), rotation about z in degrees, and scale, relative to the parent object.
#include <cstdint>

#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class Engine;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }

    // World space. Most objects are roots, whose world values are their own.
    Vec3 position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }
    void setPosition(Vec3 w) {
        localPos_ = parent_ ? parent_->inverseTransformPoint(w) : w;
        touch();
    }
    void setPosition(Vec2 p) { setPosition(Vec3{p, position().z}); }
    /// Degrees about z.
    float rotation() const { return parent_ ? parent_->rotation() + localRot_ : localRot_; }
    void setRotation(float deg) {
        localRot_ = parent_ ? deg - parent_->rotation() : deg;
        touch();
    }
    Vec3 lossyScale() const { return parent_ ? scaleUnderParent() : localScale_; }

    // Parent space.
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; touch(); }
    float localRotation() const { return localRot_; }
    void setLocalRotation(float deg) { localRot_ = deg; touch(); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; touch(); }

    /// The local +x axis in world space (where a sprite facing right looks).
    Vec2 right() const { return Vec2::fromAngleDeg(rotation()); }
    Vec2 up() const { return Vec2::fromAngleDeg(rotation() + 90); }
    void translate(Vec3 d) { setPosition(position() + d); }

    /// Parent-space point to world space.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    /// Bumped on every change of this transform made by code; physics uses it to tell when the
    /// game moved an object by setting its position.
    std::uint32_t version() const { return version_; }

private:
    friend class GameObject;
    friend class Engine;
    void touch() { ++version_; }
    Vec3 scaleUnderParent() const;
    GameObject& owner_;
    Transform* parent_ = nullptr;  // the parent object's transform, kept by GameObject
    Vec3 localPos_{};
    float localRot_ = 0;
    Vec3 localScale_{1, 1, 1};
    std::uint32_t version_ = 0;
};

}  // namespace lapida
