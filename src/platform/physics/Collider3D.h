#pragma once
// Colliders of the small 3D collision world that sits beside the 2D physics: boxes and spheres
// placed by their object's transform (position with z, rotation about z, scale), used for the
// spawner's wall test ray and for 3D trigger areas (the tombstone's). No bodies, no forces:
// only ray casts and trigger overlaps (see PhysicsWorld3D).
//
// A collider is in the 3D world while it is enabled and its object active. Fields may be
// written at any time; they are read fresh at every query and step.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class PhysicsWorld3D;

/// A collider's shape in world space.
struct WorldShape3D {
    bool sphere = false;
    Vec3 center;
    float radius = 0;  ///< spheres
    Vec3 half;         ///< boxes: half extents along the box's own axes
    float cosR = 1, sinR = 0;  ///< boxes: rotation about z
    Vec3 aabbMin, aabbMax;
};

class Collider3D : public Component {
public:
    /// Local-space centre of the shape.
    Vec3 center{};
    bool isTrigger = false;
    /// Never moves (map walls): two static colliders are never tested against each other.
    bool isStatic = false;

    Collider3D() = default;
    ~Collider3D() override;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    bool inWorld() const { return registered_; }
    /// The shape placed by the object's current transform.
    virtual WorldShape3D worldShape() const = 0;

private:
    friend class PhysicsWorld3D;
    PhysicsWorld3D* world_ = nullptr;
    bool registered_ = false;
    std::uint32_t id_ = 0;
};

/// An axis-aligned box in the object's space (turned with the object about z).
class BoxCollider3D : public Collider3D {
public:
    Vec3 size{1, 1, 1};
    WorldShape3D worldShape() const override;
};

/// A sphere; its radius follows the largest of the object's |scale| components.
class SphereCollider3D : public Collider3D {
public:
    float radius = 0.5f;
    WorldShape3D worldShape() const override;
};

}  // namespace lapida
