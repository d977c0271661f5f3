// The normal and point a solid contact hook is handed equal Box2D's own world manifold to the
// bit, for every kind of manifold (circle pairs, a face of A, a face of B), so replays made before
// and after stay the same.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/detail/ContactFrame.h"

namespace lapida::physics_detail {
namespace {

TEST(ContactFrame, MatchesBox2DsWorldManifoldBitForBit) {
    b2World world(b2Vec2(0, 0));
    // A walled pen.
    for (const b2Vec2 at : {b2Vec2(0, -6), b2Vec2(0, 6), b2Vec2(-6, 0), b2Vec2(6, 0)}) {
        b2BodyDef def;
        def.position = at;
        b2Body* wall = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(at.x == 0 ? 7.0f : 1.0f, at.y == 0 ? 7.0f : 1.0f);
        wall->CreateFixture(&box, 0);
    }
    // Circles, turned boxes and triangles, crowded towards the middle.
    std::vector<b2Body*> bodies;
    for (int i = 0; i < 60; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(-4.5f + static_cast<float>(i % 8) * 1.2f,
                         -4.5f + static_cast<float>(i / 8) * 1.2f);
        def.angle = 0.37f * static_cast<float>(i);
        b2Body* b = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.3f + 0.05f * static_cast<float>(i % 3);
        circle.m_p.Set(i % 4 == 0 ? 0.1f : 0.0f, 0);
        b2PolygonShape poly;
        if (i % 3 == 0) {
            b->CreateFixture(&circle, 1);
        } else if (i % 3 == 1) {
            poly.SetAsBox(0.35f, 0.2f, b2Vec2(0.05f, 0), 0.3f);
            b->CreateFixture(&poly, 1);
        } else {
            const b2Vec2 tri[3] = {b2Vec2(-0.4f, -0.3f), b2Vec2(0.4f, -0.3f), b2Vec2(0, 0.45f)};
            poly.Set(tri, 3);
            b->CreateFixture(&poly, 1);
        }
        bodies.push_back(b);
    }
    int seen[3] = {0, 0, 0};
    int compared = 0;
    for (int step = 0; step < 120; ++step) {
        for (b2Body* b : bodies) b->ApplyForceToCenter(-2.0f * b->GetPosition(), true);
        world.Step(1.0f / 50, 8, 3);
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching()) continue;
            b2WorldManifold want;
            c->GetWorldManifold(&want);
            const int n = c->GetManifold()->pointCount;
            Vec2 wantPoint{};
            for (int k = 0; k < n; ++k) wantPoint += Vec2{want.points[k].x, want.points[k].y};
            wantPoint = wantPoint / static_cast<float>(n);

            b2Vec2 normal;
            Vec2 point;
            contactFrame(*c, normal, point);
            ASSERT_EQ(normal.x, want.normal.x)
                << "step " << step << " type " << c->GetManifold()->type;
            ASSERT_EQ(normal.y, want.normal.y);
            ASSERT_EQ(point.x, wantPoint.x);
            ASSERT_EQ(point.y, wantPoint.y);
            ++seen[c->GetManifold()->type];
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    for (int t = 0; t < 3; ++t) EXPECT_GT(seen[t], 0) << "no manifold of type " << t;
}

}  // namespace
}  // namespace lapida::physics_detail
