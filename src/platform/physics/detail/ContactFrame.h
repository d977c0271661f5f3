#pragma once
// Internal to the physics folder: where a touching Box2D contact is, as a hook is told it.
#include <box2d/box2d.h>

#include "platform/engine/Math.h"

namespace lapida::physics_detail {

/// The unit normal from fixture A towards B, and the middle of the contact's points in world
/// space. The sums are b2WorldManifold::Initialize's, step for step (so the figures are the same
/// to the bit), without the separations nobody reads and the call into the library for each pair.
/// A contact without points gives a zero normal at the origin.
inline void contactFrame(const b2Contact& c, b2Vec2& normal, Vec2& point) {
    const b2Manifold& m = *c.GetManifold();
    normal.SetZero();
    point = {};
    const int n = m.pointCount;
    if (n <= 0) return;
    const b2Fixture* fa = c.GetFixtureA();
    const b2Fixture* fb = c.GetFixtureB();
    const b2Transform& xfA = fa->GetBody()->GetTransform();
    const b2Transform& xfB = fb->GetBody()->GetTransform();
    const float rA = fa->GetShape()->m_radius;
    const float rB = fb->GetShape()->m_radius;
    b2Vec2 points[b2_maxManifoldPoints];
    switch (m.type) {
        case b2Manifold::e_circles: {
            normal.Set(1.0f, 0.0f);
            const b2Vec2 pA = b2Mul(xfA, m.localPoint);
            const b2Vec2 pB = b2Mul(xfB, m.points[0].localPoint);
            if (b2DistanceSquared(pA, pB) > b2_epsilon * b2_epsilon) {
                normal = pB - pA;
                normal.Normalize();
            }
            const b2Vec2 cA = pA + rA * normal;
            const b2Vec2 cB = pB - rB * normal;
            points[0] = 0.5f * (cA + cB);
            break;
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

}  // namespace lapida::physics_detail
