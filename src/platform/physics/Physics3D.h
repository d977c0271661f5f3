#pragma once
// Queries of the 3D collision world.
#include <cstdint>

#include "platform/engine/Math.h"
#include "platform/physics/Layers.h"

namespace lapida {

class Collider3D;
class GameObject;

struct RaycastHit3D {
    Collider3D* collider = nullptr;
    Vec3 point;
    float distance = 0;
    Vec3 normal;  ///< unit, the surface's outward normal where the ray entered
    explicit operator bool() const { return collider != nullptr; }
    GameObject* gameObject() const;
};

struct Physics3D {
    /// True when the ray from `origin` along `dir` (any length, normalised here) meets a
    /// collider within `maxDistance` whose object's layer is in `layerMask`; `hit` (optional)
    /// gets the nearest. Triggers count unless queriesHitTriggers is off; a collider the ray
    /// starts inside is not hit. False without a 3D world.
    static bool raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit3D* hit = nullptr,
                        std::uint32_t layerMask = kDefaultRaycastLayers);
    /// Rays hit triggers (default true).
    static inline bool queriesHitTriggers = true;
};

}  // namespace lapida
