#include "platform/physics/SweptMove.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"

namespace lapida {
namespace {
// Kept between the circle and what it stopped at, so the next cast does not start touching it.
constexpr float kHolgura = 0.01f;
}  // namespace

Vec2 sweptMove(Vec2 from, Vec2 delta, float radius, std::uint32_t layerMask, SweepEnd end) {
    const float len = delta.length();
    if (!(len > 2 * radius)) return from + delta;
    const Vec2 dir = delta / len;
    RaycastHit2D hit = Physics2D::circleCast(from, radius, dir, len, layerMask);
    if (!hit) return from + delta;
    if (end == SweepEnd::Enter) return from + dir * (hit.distance + radius);
    const float hecho = std::max(0.0f, hit.distance - kHolgura);
    Vec2 at = from + dir * hecho;
    // The rest of the move along the surface, once; a corner it meets stops it there.
    Vec2 resto = dir * (len - hecho);
    resto = resto - hit.normal * Vec2::dot(resto, hit.normal);
    const float largo = resto.length();
    if (!(largo > 1e-4f)) return at;
    RaycastHit2D otro = Physics2D::circleCast(at, radius, resto / largo, largo, layerMask);
    if (!otro) return at + resto;
    return at + resto / largo * std::max(0.0f, otro.distance - kHolgura);
}

Vec2 sweptShotMove(const GameObject& shot, Vec2 delta, std::uint32_t layerMask) {
    const Vec2 from = shot.transform().position().xy();
    const auto* c = shot.getComponent<CircleCollider2D>();
    if (!c) return from + delta;
    return sweptMove(from, delta, c->radius, layerMask, SweepEnd::Enter);
}

}  // namespace lapida
