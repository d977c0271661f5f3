// Rays with layer masks, transform and body kept in step both ways, forces, and the 3D world.
#include "PhysicsTestKit.h"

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
