#pragma once
// What contact hooks receive, ray results, and the static 2D queries and settings.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/engine/Math.h"
#include "platform/physics/Layers.h"

namespace lapida {

class GameObject;
class Collider2D;
class Rigidbody2D;

/// A solid contact as one side sees it: gameObject / collider / rigidbody are the OTHER side's,
/// otherCollider is this side's own collider.
///
/// Where the two touch is worked out only when asked (most hooks never ask, and a crowded step
/// tells a thousand sides), from the contact as the world holds it at that moment. An exit has
/// none (the pair no longer touches), and neither has a copy kept past the next step's contacts:
/// both read zero.
struct Collision2D {
    GameObject* gameObject = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    /// Unit, pointing from the other collider towards this side.
    Vec2 normal() const;
    /// A world point of the contact (the middle of the touching points).
    Vec2 point() const;

  private:
    friend class PhysicsWorld2D;
    bool frame(Vec2& normal, Vec2& point) const;
    std::uint64_t step_ = 0;  // the contact phase that told it; 0: no contact to read
    std::uint32_t pair_ = 0;  // the pair's place in that phase's list
    bool lowerSide_ = false;  // this side is the pair's lower-id collider
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point, normal;
    float distance = 0;  ///< from the ray's origin to point
    explicit operator bool() const { return collider != nullptr; }
    GameObject* gameObject() const;
};

struct Physics2D {
    /// The first collider the ray from `origin` along `direction` meets within `distance`
    /// (unlimited by default), among colliders whose object's layer is in `layerMask`. Triggers
    /// count unless queriesHitTriggers is off. A collider that contains the origin is not hit.
    /// Sees the world as of the last step (plus bodies added since); call syncTransforms()
    /// first to see positions the game set since then. No hit without a world.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = INFINITY,
                                std::uint32_t layerMask = kDefaultRaycastLayers);
    /// The first solid (non-trigger) collider that a circle of `radius` moving from `origin`
    /// along `direction` for `distance` meets, among colliders whose object's layer is in
    /// `layerMask`; `distance` of the hit is how far the circle's centre travels before it
    /// touches. A collider the circle already overlaps at `origin` is not hit (a body never
    /// stops itself). Same world view as raycast. No hit without a world.
    static RaycastHit2D circleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                   std::uint32_t layerMask);
    /// Stops (or restores) contacts between two layers, for triggers and solid contacts alike.
    /// The matrix is a project setting: it outlives worlds.
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    /// Restores the default matrix (every layer touches every layer).
    static void resetCollisionMatrix();
    /// Pushes transforms changed by code to their bodies now instead of at the next step.
    static void syncTransforms();
    /// Makes room for `bodies` more bodies in the live world (see PhysicsWorld2D::reserve).
    static void reserve(std::size_t bodies);
    /// Rays hit triggers (default true).
    static inline bool queriesHitTriggers = true;
};

}  // namespace lapida
