#pragma once
// Internal to the physics folder: where a touching Box2D contact is, as a hook is told it.
#include <box2d/box2d.h>

#include "platform/engine/Math.h"

namespace lapida::physics_detail {

/// The unit normal from fixture A towards B, and the middle of the contact's points in world
/// space. The sums are b2WorldManifold::Initialize's, step for step (so the figures are the same
/// to the bit), without the separations nobody reads and the call into the library for each pair.
/// A contact without points gives a zero normal at the origin.
/// From the manifold and what the contact's fixtures keep for its life: their bodies' transforms
/// and their shapes' radii.
__attribute__((always_inline)) inline void contactFrame(const b2Manifold& m, const b2Transform& xfA,
                                                        float rA, const b2Transform& xfB, float rB,
                                                        b2Vec2& normal, Vec2& point) {
    normal.SetZero();
    point = {};
    const int n = m.pointCount;
    if (n <= 0) return;
    b2Vec2 points[b2_maxManifoldPoints];
    switch (m.type) {
        case b2Manifold::e_circles: {
            // The most common pair by far (two circles), in plain floats: b2Mul(xfA, localPoint),
            // b2Mul(xfB, point), the normal between them and the middle of the two surfaces.
            const b2Vec2 la = m.localPoint, lb = m.points[0].localPoint;
            const float ax = (xfA.q.c * la.x - xfA.q.s * la.y) + xfA.p.x;
            const float ay = (xfA.q.s * la.x + xfA.q.c * la.y) + xfA.p.y;
            const float bx = (xfB.q.c * lb.x - xfB.q.s * lb.y) + xfB.p.x;
            const float by = (xfB.q.s * lb.x + xfB.q.c * lb.y) + xfB.p.y;
            float nx = 1.0f, ny = 0.0f;
            const float dx = ax - bx, dy = ay - by;
            if (dx * dx + dy * dy > b2_epsilon * b2_epsilon) {
                nx = bx - ax;
                ny = by - ay;
                const float length = b2Sqrt(nx * nx + ny * ny);
                if (length >= b2_epsilon) {
                    const float inv = 1.0f / length;
                    nx *= inv;
                    ny *= inv;
                }
            }
            normal.Set(nx, ny);
            const float cax = ax + rA * nx, cay = ay + rA * ny;
            const float cbx = bx - rB * nx, cby = by - rB * ny;
            // One point: the mean below is the point itself, with the same rounding.
            point = Vec2{0.5f * (cax + cbx), 0.5f * (cay + cby)};
            point = (Vec2{} + point) / 1.0f;
            return;
        }
        case b2Manifold::e_faceA: {
            normal = b2Mul(xfA.q, m.localNormal);
            const b2Vec2 plane = b2Mul(xfA, m.localPoint);
            for (int i = 0; i < n; ++i) {
                const b2Vec2 clip = b2Mul(xfB, m.points[i].localPoint);
                const b2Vec2 cA = clip + (rA - b2Dot(clip - plane, normal)) * normal;
                const b2Vec2 cB = clip - rB * normal;
                points[i] = 0.5f * (cA + cB);
            }
            break;
        }
        case b2Manifold::e_faceB: {
            normal = b2Mul(xfB.q, m.localNormal);
            const b2Vec2 plane = b2Mul(xfB, m.localPoint);
            for (int i = 0; i < n; ++i) {
                const b2Vec2 clip = b2Mul(xfA, m.points[i].localPoint);
                const b2Vec2 cB = clip + (rB - b2Dot(clip - plane, normal)) * normal;
                const b2Vec2 cA = clip - rA * normal;
                points[i] = 0.5f * (cA + cB);
            }
            normal = -normal;
            break;
        }
    }
    for (int k = 0; k < n; ++k) point += Vec2{points[k].x, points[k].y};
    point = point / static_cast<float>(n);
}

__attribute__((always_inline)) inline void contactFrame(const b2Contact& c, b2Vec2& normal,
                                                        Vec2& point) {
    const b2Fixture* fa = c.GetFixtureA();
    const b2Fixture* fb = c.GetFixtureB();
    contactFrame(*c.GetManifold(), fa->GetBody()->GetTransform(), fa->GetShape()->m_radius,
                 fb->GetBody()->GetTransform(), fb->GetShape()->m_radius, normal, point);
}

}  // namespace lapida::physics_detail
