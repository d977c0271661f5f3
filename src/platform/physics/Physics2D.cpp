/*
 * Keeps the layer collision matrix and forwards the static 2D queries to the current world.
 * Without a world, queries return an empty hit, while matrix edits still take effect. Contact
 * filtering reads the matrix back through layersTouch and touchMask.
 */
#include "platform/physics/Physics2D.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/detail/BodyRecord.h"

namespace lapida {
namespace {
// Bit b of gIgnore[a]: layers a and b never touch.
std::uint32_t gIgnore[layers::kCount] = {};

bool validLayer(int l) {
    return l >= 0 && l < layers::kCount;
}
}  // namespace

bool physics_detail::layersTouch(int a, int b) {
    // A layer outside 0..31 has no row, so it touches everything.
    if (!validLayer(a) || !validLayer(b)) return true;
    return ((gIgnore[a] >> b) & 1u) == 0;
}

std::uint32_t physics_detail::touchMask(int layer) {
    // The inverted row: ignoring only layer 11 stores 0x800 and gives 0xFFFFF7FF.
    return validLayer(layer) ? ~gIgnore[layer] : ~std::uint32_t{0};
}

GameObject* RaycastHit2D::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

RaycastHit2D Physics2D::raycast(Vec2 origin, Vec2 direction, float distance,
                                std::uint32_t layerMask) {
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    return w ? w->raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

RaycastHit2D Physics2D::circleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                   std::uint32_t layerMask) {
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    return w ? w->circleCast(origin, radius, direction, distance, layerMask) : RaycastHit2D{};
}

void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!validLayer(a) || !validLayer(b)) return;
    if (ignore) {
        // Both rows change together, keeping the matrix symmetric, so layersTouch gives the same
        // answer in either argument order.
        gIgnore[a] |= layerBit(b);
        gIgnore[b] |= layerBit(a);
    } else {
        gIgnore[a] &= ~layerBit(b);
        gIgnore[b] &= ~layerBit(a);
    }
    // Fixtures already in the world were filtered under the old matrix, so they must be filtered
    // again.
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->refilterAll();
}

bool Physics2D::getIgnoreLayerCollision(int a, int b) {
    // False for an invalid layer, which layersTouch reports as touching.
    return !physics_detail::layersTouch(a, b);
}

void Physics2D::resetCollisionMatrix() {
    for (auto& m : gIgnore) m = 0;
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->refilterAll();
}

void Physics2D::syncTransforms() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->syncTransforms();
}

void Physics2D::reserve(std::size_t bodies) {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->reserve(bodies);
}

}  // namespace lapida
