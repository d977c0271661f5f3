// Rays with layer masks, transform and body kept in step both ways, forces, and the 3D world.
#include "PhysicsTestKit.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/Random.h"

namespace lapida::physics_test {
namespace {

class Rays : public PhysicsTest {
protected:
    void SetUp() override {
        // Along +x from the origin: an enemy at 2, a trigger at 4, a wall at 6, a far wall at 40;
        // an "Ignore Raycast" box at 1.
        GameObject& ign = object("Ignored", {1, 0}, layers::IgnoreRaycast);
        collider<BoxCollider2D>(ign, false).setSize({0.2f, 2});
        GameObject& enemy = object("Enemy", {2, 0}, layers::Enemy);
        collider<CircleCollider2D>(enemy, false);
        body(enemy, BodyType::Dynamic);
        GameObject& zone = object("Zone", {4, 0}, layers::Trigger);
        collider<CircleCollider2D>(zone, true);
        GameObject& wall = object("Wall", {6, 0}, layers::Wall);
        collider<BoxCollider2D>(wall, false).setSize({1, 10});
        GameObject& far = object("FarWall", {0, 40}, layers::Wall);
        collider<BoxCollider2D>(far, false).setSize({10, 1});
    }
    std::string firstHit(Vec2 from, Vec2 dir, float dist, std::uint32_t mask) {
        RaycastHit2D h = Physics2D::raycast(from, dir, dist, mask);
        return h ? h.gameObject()->name() : "-";
    }
};

TEST_F(Rays, LayerMasksChooseTheFirstHit) {
    struct Case {
        std::uint32_t mask;
        const char* want;
    };
    const Case cases[] = {
        {kDefaultRaycastLayers, "Enemy"},
        {kAllLayers, "Ignored"},
        {kDefaultRaycastLayers & ~layerBit(layers::Enemy), "Zone"},
        {layerBit(layers::Wall), "Wall"},
        {layerBit(layers::Player), "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(firstHit({0, 0}, {1, 0}, INFINITY, c.mask), c.want) << c.mask;

    Physics2D::queriesHitTriggers = false;
    EXPECT_EQ(firstHit({0, 0}, {1, 0}, INFINITY, ~layerBit(layers::Enemy) & kDefaultRaycastLayers), "Wall");
    Physics2D::queriesHitTriggers = true;
}

TEST_F(Rays, HitPointNormalDistanceAndLength) {
    RaycastHit2D h = Physics2D::raycast({0, 0}, {2, 0}, INFINITY, layerBit(layers::Wall));
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.point.x, 5.5f, 1e-4);
    EXPECT_NEAR(h.point.y, 0, 1e-4);
    EXPECT_NEAR(h.normal.x, -1, 1e-5);
    EXPECT_NEAR(h.distance, 5.5f, 1e-4);
    // Unlimited length reaches the far wall; a limited ray falls short of it.
    EXPECT_EQ(firstHit({0, 0}, {0, 1}, INFINITY, kAllLayers), "FarWall");
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {0, 1}).distance, 39.5f, 1e-3);
    EXPECT_EQ(firstHit({0, 0}, {0, 1}, 39, kAllLayers), "-");
    // Starting inside a collider does not hit it; a zero direction hits nothing.
    EXPECT_EQ(firstHit({6, 0}, {1, 0}, INFINITY, kAllLayers), "-");
    EXPECT_EQ(firstHit({6, 0}, {-1, 0}, INFINITY, layerBit(layers::Enemy)), "Enemy");
    EXPECT_EQ(firstHit({0, 0}, {0, 0}, INFINITY, kAllLayers), "-");
}

TEST_F(Rays, RaysSeeObjectsWhereTheLastStepLeftThemOrAfterASync) {
    GameObject& wall = *engine.find("Wall");
    wall.transform().setPosition(Vec2{3, 0});
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {1, 0}, INFINITY, layerBit(layers::Wall)).distance, 5.5f, 1e-4);
    Physics2D::syncTransforms();
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {1, 0}, INFINITY, layerBit(layers::Wall)).distance, 2.5f, 1e-4);
}

// Rays and casts that pass over the crowd look through the walls and the few moving things
// alone; with many moving things in the mask's layers they walk every fixture. Both must find
// the same first hit, also after walls were moved by code and bodies changed type.
TEST_F(PhysicsTest, RaysAndCastsFindTheSameHitWhicheverWayTheyLook) {
    Random rnd{5};
    int n = 0;
    auto named = [&](const char* what) { return std::string(what) + std::to_string(n++); };
    // A room with furniture, some boxes overlapping, one turned.
    struct Box {
        Vec2 at, size;
        float turn;
    };
    for (const Box& b : {Box{{0, 10}, {20, 1}, 0}, Box{{0, -10}, {20, 1}, 0}, Box{{10, 0}, {1, 20}, 0},
                         Box{{-10, 0}, {1, 20}, 0}, Box{{3, 3}, {2, 2}, 0}, Box{{4, 3}, {2, 2}, 0},
                         Box{{-4, -2}, {3, 1}, 30}, Box{{-5, 5}, {1, 1}, 45}}) {
        GameObject& w = object(named("Wall").c_str(), b.at, layers::Wall);
        w.transform().setRotation(b.turn);
        collider<BoxCollider2D>(w, false).setSize(b.size);
    }
    // Far out, so that the things added below leave the world's extent (and so the reach of an
    // unlimited ray) as it is.
    GameObject& marker = object("FarMarker", {300, 300}, layers::Wall);
    collider<BoxCollider2D>(marker, false);
    GameObject& moved = object("MovedWall", {20, 20}, layers::Wall);
    collider<BoxCollider2D>(moved, false).setSize({1, 4});
    GameObject& settled = object("SettledCrate", {-6, -6}, layers::Wall);
    collider<BoxCollider2D>(settled, false).setSize({1, 1});
    Rigidbody2D& settledBody = body(settled, BodyType::Dynamic);
    GameObject& freed = object("FreedPost", {6, -6}, layers::Wall);
    collider<CircleCollider2D>(freed, false).radius = 0.5f;
    Rigidbody2D& freedBody = body(freed, BodyType::Static);
    // The crowd, the character, a shot and a slowing area.
    for (int i = 0; i < 120; ++i) {
        GameObject& z = object(named("Zombie").c_str(), {rnd.range(-9.0f, 9.0f), rnd.range(-9.0f, 9.0f)},
                               layers::Enemy);
        collider<CircleCollider2D>(z, false).radius = 0.3f;
        body(z, BodyType::Dynamic);
    }
    GameObject& hero = object("Hero", {-1, 1}, layers::Player);
    collider<CircleCollider2D>(hero, false).radius = 0.3f;
    body(hero, BodyType::Dynamic);
    GameObject& shot = object("Shot", {1, -3}, layers::Bullet);
    collider<BoxCollider2D>(shot, true).setSize({0.2f, 0.6f});
    body(shot, BodyType::Kinematic).setVelocity({2, 1});
    GameObject& zone = object("Zone", {-3, 6}, layers::Trigger);
    collider<CircleCollider2D>(zone, true).radius = 1.5f;
    step(20);
    moved.transform().setPosition(Vec2{0, 6});
    settledBody.setBodyType(BodyType::Static);
    freedBody.setBodyType(BodyType::Dynamic);
    step(3);

    struct Look {
        Vec2 from, dir;
        float dist;
    };
    std::vector<Look> looks;
    for (int i = 0; i < 300; ++i)
        looks.push_back({{rnd.range(-9.0f, 9.0f), rnd.range(-9.0f, 9.0f)},
                         Vec2::fromAngleDeg(rnd.range(0.0f, 360.0f)),
                         i % 3 == 0 ? INFINITY : rnd.range(0.5f, 25.0f)});
    const std::uint32_t masks[] = {layerBit(layers::Wall),
                                   kAllLayers & ~layerBit(layers::Enemy) & ~layerBit(layers::EnemyBullet),
                                   layerBit(layers::Wall) | layerBit(layers::Player) | layerBit(layers::Bullet)};
    struct Seen {
        const Collider2D* collider;
        float distance;
        Vec2 normal;
    };
    auto lookAll = [&] {
        std::vector<Seen> out;
        for (const std::uint32_t mask : masks)
            for (const Look& l : looks) {
                const RaycastHit2D r = Physics2D::raycast(l.from, l.dir, l.dist, mask);
                out.push_back({r.collider, r.distance, r.normal});
                const float far = std::isfinite(l.dist) ? l.dist : 30.0f;
                const RaycastHit2D c = Physics2D::circleCast(l.from, 0.25f, l.dir, far, mask);
                out.push_back({c.collider, c.distance, c.normal});
            }
        return out;
    };
    const std::vector<Seen> few = lookAll();
    // Many moving things in every mask's layers, out of every look's way.
    for (int i = 0; i < 80; ++i)
        for (int layer : {layers::Wall, layers::Player, layers::Default}) {
            const Vec2 at{200.0f + static_cast<float>(i % 10), 200.0f + static_cast<float>(n % 30)};
            GameObject& o = object(named("Far").c_str(), at, layer);
            collider<CircleCollider2D>(o, false).radius = 0.3f;
            body(o, BodyType::Kinematic);
        }
    Physics2D::syncTransforms();
    const std::vector<Seen> many = lookAll();

    ASSERT_EQ(few.size(), many.size());
    int hits = 0, hitsOnMoving = 0;
    for (std::size_t i = 0; i < few.size(); ++i) {
        ASSERT_EQ(few[i].collider, many[i].collider) << i;
        if (!few[i].collider) continue;
        ++hits;
        if (few[i].collider->attachedRigidbody() &&
            few[i].collider->attachedRigidbody()->bodyType != BodyType::Static)
            ++hitsOnMoving;
        EXPECT_EQ(few[i].distance, many[i].distance) << i;
        EXPECT_EQ(few[i].normal, many[i].normal) << i;
    }
    // The looks met walls, the moved wall, bodies that changed type and moving things.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(hitsOnMoving, 20);
    auto hitOften = [&](const char* name) {
        int k = 0;
        for (const Seen& s : few) k += s.collider && s.collider->gameObject().name() == name;
        return k;
    };
    for (const char* name : {"MovedWall", "SettledCrate", "FreedPost", "Hero", "Shot", "Zone"})
        EXPECT_GT(hitOften(name), 0) << name;
}

TEST_F(PhysicsTest, PolygonsOfAnyShapeAndDegenerateOnes) {
    // An L: the notch at the top right is empty. Clockwise on purpose.
    GameObject& l = object("L", {0, 0});
    auto& poly = l.addComponent<PolygonCollider2D>();
    poly.setPoints({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}});
    EXPECT_TRUE(poly.simulated());
    EXPECT_FALSE(Physics2D::raycast({1.5f, 3}, {0, -1}, 1.9f));  // down into the notch only
    RaycastHit2D h = Physics2D::raycast({1.5f, 3}, {0, -1});
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.point.y, 1, 1e-4);
    EXPECT_NEAR(Physics2D::raycast({0.5f, 3}, {0, -1}).point.y, 2, 1e-4);
    // A big convex one (a 12-gon) and a line that encloses nothing.
    GameObject& round = object("Round", {10, 0});
    auto& rp = round.addComponent<PolygonCollider2D>();
    std::vector<Vec2> pts;
    for (int i = 0; i < 12; ++i) pts.push_back(Vec2::fromAngleDeg(30.0f * static_cast<float>(i)));
    rp.setPoints(pts);
    EXPECT_NEAR(Physics2D::raycast({10, 3}, {0, -1}).point.y, 1, 1e-3);
    GameObject& flat = object("Flat", {20, 0});
    auto& fp = flat.addComponent<PolygonCollider2D>();
    fp.setPoints({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_FALSE(fp.simulated());
    step();
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(PhysicsTest, PhysicsMovesTheTransformAndCodeMovesTheBody) {
    GameObject& e = object("Enemy", {0, 0});
    collider<CircleCollider2D>(e, false);
    Rigidbody2D& rb = body(e, BodyType::Dynamic);
    rb.setVelocity({1, 0});
    step(10);  // 0.2 s
    EXPECT_NEAR(e.transform().position().x, 0.2f, 1e-4);
    EXPECT_NEAR(rb.position().x, 0.2f, 1e-4);

    // Set by code: the body goes there before the next step, keeping its velocity; position()
    // already answers where the game put it.
    e.transform().setPosition(Vec3{5, 5, 0.25f});
    EXPECT_EQ(rb.position(), (Vec2{5, 5}));
    step();
    EXPECT_NEAR(e.transform().position().x, 5.02f, 1e-4);
    EXPECT_FLOAT_EQ(e.transform().position().z, 0.25f);  // physics leaves z alone

    // Rotation both ways.
    e.transform().setRotation(90);
    rb.setVelocity({0, 0});
    step();
    EXPECT_NEAR(rb.rotation(), 90, 1e-3);
    rb.setAngularVelocity(90);  // degrees per second
    step(5);
    EXPECT_NEAR(e.transform().rotation(), 99, 0.05);
    rb.setFreezeRotation(true);
    rb.setAngularVelocity(90);
    step(5);
    EXPECT_NEAR(e.transform().rotation(), 99, 0.05);
}

TEST_F(PhysicsTest, ForcesImpulsesMassAndDrag) {
    GameObject& a = object("A", {0, 0});
    collider<CircleCollider2D>(a, false);
    Rigidbody2D& rb = body(a, BodyType::Dynamic);
    rb.setMass(2);
    rb.addForce({4, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(rb.velocity().x, 2, 1e-5);  // at once
    rb.setVelocity({0, 0});
    rb.addForce({100, 0});  // for one step: dv = F / m * dt
    step();
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4);
    step();
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4);  // forces do not carry over
    rb.setLinearDrag(5);
    step(10);
    EXPECT_LT(rb.velocity().x, 0.4f);

    // Kinematic bodies ignore forces; movePosition carries them there in one step.
    GameObject& k = object("K", {0, 3});
    collider<CircleCollider2D>(k, false);
    Rigidbody2D& kr = body(k, BodyType::Kinematic);
    kr.addForce({100, 0});
    kr.movePosition({1, 3});
    step();
    EXPECT_NEAR(k.transform().position().x, 1, 1e-4);
    EXPECT_NEAR(kr.velocity().x, 0, 1e-6);
    step();
    EXPECT_NEAR(k.transform().position().x, 1, 1e-4);
}

// Steps in which no code writes a collider or body field leave the colliders unread; the first
// thing code writes afterwards, directly into a field, still takes effect at the next step. Each
// case gets a pair of its own, away from the others, and a few quiet steps first.
TEST_F(PhysicsTest, WhatCodeWritesIntoAQuietWorldTakesEffectAtTheNextStep) {
    struct Pair {
        GameObject* a;
        CircleCollider2D* ca;
        Rigidbody2D* ra;
        GameObject* b;
        CircleCollider2D* cb;
        float y0;
    };
    struct Case {
        const char* name;
        bool bTrigger;
        float gap;  // between the centres; the circles' radii are 0.5
        std::function<void(Pair&)> change;
        std::function<void(Pair&, const Events&)> check;
    };
    auto hears = [](const Events& got, std::initializer_list<const char*> want) {
        for (const char* w : want)
            EXPECT_NE(std::find(got.begin(), got.end(), w), got.end())
                << w << " in " << ::testing::PrintToString(got);
    };
    const std::vector<Case> cases = {
        {"radius", false, 2.0f, [](Pair& p) { p.ca->radius = 1.6f; },
         [&](Pair&, const Events& got) { hears(got, {"A.collisionEnter:B"}); }},
        {"offset", false, 2.0f, [](Pair& p) { p.ca->offset = Vec2{1.2f, 0}; },
         [&](Pair&, const Events& got) { hears(got, {"A.collisionEnter:B"}); }},
        // A trigger made solid while they overlap: the trigger contact ends, the solid one begins.
        {"isTrigger", true, 0.8f, [](Pair& p) { p.cb->isTrigger = false; },
         [&](Pair&, const Events& got) { hears(got, {"A.triggerExit:B", "A.collisionEnter:B"}); }},
        {"layer", true, 0.8f, [](Pair& p) { p.b->setLayer(layers::Pickup); },
         [&](Pair&, const Events& got) { hears(got, {"A.triggerExit:B"}); }},
        {"linearDrag", false, 4.0f, [](Pair& p) { p.ra->linearDrag = 50.0f; },
         [](Pair& p, const Events&) { EXPECT_LT(p.ra->velocity().x, 0.6f); }},
        {"bodyType", false, 4.0f, [](Pair& p) { p.ra->bodyType = BodyType::Static; },
         [](Pair& p, const Events&) { EXPECT_EQ(p.ra->velocity().x, 0.0f); }},
        // Asked, then the world brought up to date without a step (as before a query), then the
        // step, which makes the move.
        {"movePosition", false, 4.0f,
         [](Pair& p) {
             p.ra->movePosition(p.a->transform().position().xy() + Vec2{0, 1});
             Physics2D::syncTransforms();
         },
         [](Pair& p, const Events&) {
             EXPECT_NEAR(p.a->transform().position().y, p.y0 + 1, 1e-3);
         }},
    };
    Physics2D::ignoreLayerCollision(layers::Pickup, layers::Default);
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        y += 10;
        Pair p;
        p.a = &object("A", {0, y});
        p.ca = &collider<CircleCollider2D>(*p.a, false);
        p.ra = &body(*p.a, BodyType::Dynamic);
        p.ra->setVelocity({1, 0});
        p.b = &object("B", {c.gap, y});  // on a static body of its own
        p.cb = &collider<CircleCollider2D>(*p.b, c.bTrigger);
        step(3);
        heard();
        p.y0 = p.a->transform().position().y;
        c.change(p);
        step();
        c.check(p, heard());
        engine.destroy(p.a);
        engine.destroy(p.b);
        step();
        heard();
    }
}

TEST_F(PhysicsTest, VelocitySurvivesDeactivationAndTheBodyReturnsWhereTheObjectIs) {
    GameObject& a = object("A", {0, 0});
    collider<CircleCollider2D>(a, false);
    Rigidbody2D& rb = body(a, BodyType::Dynamic);
    rb.setVelocity({3, 0});
    a.setActive(false);
    EXPECT_FALSE(rb.simulated());
    EXPECT_EQ(world.bodyCount(), 0u);
    a.transform().setPosition(Vec2{10, 0});
    a.setActive(true);
    EXPECT_EQ(rb.velocity(), (Vec2{3, 0}));
    EXPECT_EQ(rb.position(), (Vec2{10, 0}));
}

TEST_F(PhysicsTest, WallTestRayAndTriggersIn3D) {
    // A wall block spanning z -1..1, an "Ignore Raycast" one, and a trigger standing in for a
    // tombstone; the character carries a sphere and is moved by position.
    GameObject& wall = object("Wall", {0, 0}, layers::Wall);
    auto& wb = wall.addComponent<BoxCollider3D>();
    wb.size = {2, 1, 2};
    wb.isStatic = true;
    GameObject& ign = object("Ignored", {5, 0}, layers::IgnoreRaycast);
    ign.addComponent<BoxCollider3D>().isStatic = true;
    GameObject& tomb = object("Lapida0", {10, 0});
    auto& tt = tomb.addComponent<BoxCollider3D>();
    tt.isTrigger = true;
    GameObject& hero = object("Hero", {20, 0});
    hero.addComponent<SphereCollider3D>().radius = 0.4f;

    struct Case {
        Vec2 at;
        const char* want;
    };
    const Case cases[] = {{{0.9f, 0.4f}, "Wall"}, {{1.1f, 0}, "-"}, {{5, 0}, "-"}, {{10, 0}, "Lapida0"}, {{20, 0}, "Hero"}};
    for (const Case& c : cases) {
        RaycastHit3D hit;
        const bool any = Physics3D::raycast({c.at, -2}, {0, 0, 1}, 512, &hit);
        EXPECT_EQ(any ? hit.gameObject()->name() : std::string("-"), c.want) << c.at.x;
    }
    RaycastHit3D hit;
    ASSERT_TRUE(Physics3D::raycast({0, 0, -2}, {0, 0, 1}, 512, &hit));
    EXPECT_NEAR(hit.distance, 1, 1e-5);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5);
    EXPECT_FALSE(Physics3D::raycast({0, 0, -2}, {0, 0, 1}, 0.5f));
    // Turned with its object: a box 4 long along x, turned 90 degrees, covers y instead.
    wall.transform().setRotation(90);
    EXPECT_TRUE(Physics3D::raycast({0, 0.9f, -2}, {0, 0, 1}, 512));
    EXPECT_FALSE(Physics3D::raycast({0.9f, 0, -2}, {0, 0, 1}, 512));

    step();
    EXPECT_TRUE(heard().empty());  // static walls never meet each other; the hero is far
    hero.transform().setPosition(Vec2{10.5f, 0});
    step(2);
    EXPECT_EQ(heard(), (Events{"Lapida0.trigger3DEnter:Hero", "Hero.trigger3DEnter:Lapida0", "Lapida0.trigger3DStay:Hero",
                               "Hero.trigger3DStay:Lapida0"}));
    tomb.setActive(false);
    step();
    EXPECT_EQ(heard(), (Events{"Hero.trigger3DExit:Lapida0"}));
    tomb.setActive(true);
    step();
    EXPECT_EQ(heard(), (Events{"Hero.trigger3DEnter:Lapida0", "Lapida0.trigger3DEnter:Hero"}));
}

}  // namespace
}  // namespace lapida::physics_test
