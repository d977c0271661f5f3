// Contact semantics: enter once, stay every step, exit once, both sides told; triggers against
// solid contacts; objects moved by position; leaving and coming back; changes made in hooks.
#include <functional>

#include "PhysicsTestKit.h"

namespace lapida::physics_test {
namespace {

struct TriggerCase {
    const char* name;
    bool moverHasBody;
    BodyType moverType;
    bool moverTrigger;
    bool targetTrigger;
    bool expectContact;
};

class TriggerPairs : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// A mover walks through a target by setting its position, one unit a step: the target is a
// static collider (no rigid body).
TEST_P(TriggerPairs, EnterOnceStayEachStepExitOnceToBothSides) {
    const TriggerCase& tc = GetParam();
    GameObject& target = object("Target", {0, 0});
    collider<BoxCollider2D>(target, tc.targetTrigger);
    GameObject& mover = object("Mover", {-3, 0});
    collider<CircleCollider2D>(mover, tc.moverTrigger).setRadius(0.45f);
    if (tc.moverHasBody) body(mover, tc.moverType);

    Events all;
    for (int i = 0; i < 10; ++i) {
        mover.transform().setPosition(Vec2{-3.0f + 0.5f * static_cast<float>(i), 0});
        step();
        for (auto& e : heard()) all.push_back(std::to_string(i) + " " + e);
    }
    if (!tc.expectContact) {
        EXPECT_TRUE(all.empty()) << all.front();
        return;
    }
    // Overlapping at x = -0.5, 0, 0.5 (steps 5, 6, 7); apart again at x = 1.
    const Events want = {
        "5 Target.triggerEnter:Mover", "5 Mover.triggerEnter:Target",  //
        "6 Target.triggerStay:Mover",  "6 Mover.triggerStay:Target",   //
        "7 Target.triggerStay:Mover",  "7 Mover.triggerStay:Target",   //
        "8 Target.triggerExit:Mover",  "8 Mover.triggerExit:Target",
    };
    EXPECT_EQ(all, want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerPairs,
    ::testing::Values(
        TriggerCase{"DynamicTriggerIntoStaticSolid", true, BodyType::Dynamic, true, false, true},
        TriggerCase{"DynamicSolidIntoStaticTrigger", true, BodyType::Dynamic, false, true, true},
        TriggerCase{"KinematicTriggerIntoStaticSolid", true, BodyType::Kinematic, true, false,
                    true},
        TriggerCase{"KinematicSolidIntoStaticTrigger", true, BodyType::Kinematic, false, true,
                    true},
        TriggerCase{"StaticTriggerIntoStaticSolid", false, BodyType::Static, true, false, false},
        TriggerCase{"StaticBodyTriggerIntoStatic", true, BodyType::Static, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, KinematicTriggersMeetEachOtherOnce) {
    GameObject& a = object("A", {0, 0});
    collider<CircleCollider2D>(a, true);
    body(a, BodyType::Kinematic);
    GameObject& b = object("B", {0.5f, 0});
    collider<CircleCollider2D>(b, false);
    body(b, BodyType::Kinematic);
    step();
    EXPECT_EQ(heard(), (Events{"A.triggerEnter:B", "B.triggerEnter:A"}));
}

TEST_F(PhysicsTest, SolidContactEnterStayExitWithNormalTowardsEachSide) {
    GameObject& wall = object("Wall", {0, 0});
    collider<BoxCollider2D>(wall, false).setSize({1, 4});
    GameObject& ball = object("Ball", {-2, 0});
    collider<CircleCollider2D>(ball, false);
    Rigidbody2D& rb = body(ball, BodyType::Dynamic);

    // Where the two touch is read when asked: during a hook, or from a copy kept until the next
    // step. An exit has nothing to read.
    struct Normals : Component {
        std::vector<Vec2> seen, atExit;
        Collision2D kept;
        Vec2 stayPoint;
        void onCollisionEnter2D(const Collision2D& c) override { seen.push_back(c.normal()); }
        void onCollisionStay2D(const Collision2D& c) override {
            kept = c;
            stayPoint = c.point();
        }
        void onCollisionExit2D(const Collision2D& c) override {
            atExit.push_back(c.normal());
            atExit.push_back(c.point());
        }
    };
    auto& ballNormals = ball.addComponent<Normals>();
    auto& wallNormals = wall.addComponent<Normals>();

    rb.setVelocity({5, 0});
    step(20);
    Events got = heard();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "Wall.collisionEnter:Ball");
    EXPECT_EQ(got[1], "Ball.collisionEnter:Wall");
    EXPECT_EQ(std::count(got.begin(), got.end(), "Ball.collisionEnter:Wall"), 1);
    EXPECT_EQ(got.back(), "Ball.collisionStay:Wall");  // resting against it
    EXPECT_LT(ball.transform().position().x, -0.9f);   // did not pass through
    ASSERT_EQ(ballNormals.seen.size(), 1u);
    EXPECT_NEAR(ballNormals.seen[0].x, -1, 1e-3);  // from the wall towards the ball
    EXPECT_NEAR(wallNormals.seen[0].x, 1, 1e-3);
    EXPECT_NEAR(ballNormals.kept.normal().x, -1, 1e-3);
    EXPECT_NEAR(wallNormals.kept.normal().x, 1, 1e-3);
    EXPECT_NEAR(ballNormals.stayPoint.x, -0.5f, 0.02f);  // on the wall's face
    EXPECT_NEAR(ballNormals.stayPoint.y, 0, 1e-3);
    EXPECT_EQ(ballNormals.kept.point().x, ballNormals.stayPoint.x);

    rb.setVelocity({0, 0});
    ball.transform().setPosition(Vec2{-4, 0});
    step();
    EXPECT_EQ(heard(), (Events{"Wall.collisionExit:Ball", "Ball.collisionExit:Wall"}));
    EXPECT_EQ(ballNormals.atExit, (std::vector<Vec2>{{0, 0}, {0, 0}}));
    EXPECT_EQ(wallNormals.atExit, (std::vector<Vec2>{{0, 0}, {0, 0}}));
    EXPECT_EQ(ballNormals.kept.normal(), (Vec2{0, 0}));  // its step is over and the pair gone
    step(3);
    EXPECT_TRUE(heard().empty());
}

// A hook that takes a side of the contact out of the world, then asks where the two touch,
// reads zero: the contact it would be read from is gone.
TEST_F(PhysicsTest, WhereAContactTouchesReadsZeroOnceAHookTookItsContactAway) {
    struct Asker : Component {
        std::function<void()> first;
        std::vector<Vec2> read;
        void onCollisionEnter2D(const Collision2D& c) override {
            read.push_back(c.normal());
            first();
            read.push_back(c.normal());
            read.push_back(c.point());
        }
    };
    for (const bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject ? "the other object put away" : "its own body taken off");
        GameObject& wall = object(wholeObject ? "WallA" : "WallB", {wholeObject ? 0.0f : 20.0f, 0});
        collider<BoxCollider2D>(wall, false).setSize({1, 4});
        GameObject& ball = object("Ball", {wall.transform().position().x - 2, 0});
        collider<CircleCollider2D>(ball, false);
        Rigidbody2D& rb = body(ball, BodyType::Dynamic);
        auto& asker = ball.addComponent<Asker>();
        // Its own body leaving moves its collider onto a static body of its own: the contact
        // ends, though both colliders stay in the world.
        asker.first = [&] { wholeObject ? wall.setActive(false) : rb.setEnabled(false); };
        rb.setVelocity({5, 0});
        step(20);
        ASSERT_EQ(asker.read.size(), 3u);
        EXPECT_NEAR(asker.read[0].x, -1, 1e-3);
        EXPECT_EQ(asker.read[1], (Vec2{0, 0}));
        EXPECT_EQ(asker.read[2], (Vec2{0, 0}));
        heard();
    }
}

TEST_F(PhysicsTest, KinematicSolidMakesNoCollisionWithStatic) {
    GameObject& wall = object("Wall", {0, 0});
    collider<BoxCollider2D>(wall, false);
    GameObject& k = object("K", {0.3f, 0});
    collider<CircleCollider2D>(k, false);
    body(k, BodyType::Kinematic);
    step(3);
    EXPECT_TRUE(heard().empty());
}

TEST_F(PhysicsTest, LeavingTheWorldEndsContactsAndComingBackStartsThemAgain) {
    GameObject& zone = object("Zone", {0, 0});
    collider<CircleCollider2D>(zone, true);
    GameObject& hero = object("Hero", {0.2f, 0});
    collider<CircleCollider2D>(hero, false);
    body(hero, BodyType::Dynamic);
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerEnter:Hero", "Hero.triggerEnter:Zone"}));

    // Deactivated between steps: the active side hears the exit at the next step, the inactive
    // one nothing.
    hero.setActive(false);
    EXPECT_TRUE(heard().empty());
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerExit:Hero"}));
    step();
    EXPECT_TRUE(heard().empty());

    hero.setActive(true);
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerEnter:Hero", "Hero.triggerEnter:Zone"}));

    // A collider component switched off: its object is still active and hears the exit too.
    hero.getComponent<CircleCollider2D>()->setEnabled(false);
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerExit:Hero", "Hero.triggerExit:Zone"}));
    hero.getComponent<CircleCollider2D>()->setEnabled(true);
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerEnter:Hero", "Hero.triggerEnter:Zone"}));

    // Destroyed: the survivor hears the exit while the collider still exists.
    engine.destroy(&hero);
    step();  // the destroy happens at the end of this frame
    Events got = heard();
    EXPECT_EQ(got.back(), "Zone.triggerExit:Hero");
    step();
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(world.contactCount(), 0u);
}

TEST_F(PhysicsTest, RigidbodyLeavingHandsItsCollidersToTheParentOrAStaticBody) {
    GameObject& zone = object("Zone", {0, 0});
    collider<CircleCollider2D>(zone, true);
    GameObject& parent = object("Parent", {5, 0});
    Rigidbody2D& prb = body(parent, BodyType::Kinematic);
    GameObject& child = engine.createObject("Child", &parent);
    child.addComponent<ContactLog>(&events);
    Rigidbody2D& crb = body(child, BodyType::Kinematic);
    auto& cc = collider<CircleCollider2D>(child, false);
    EXPECT_EQ(cc.attachedRigidbody(), &crb);
    crb.setEnabled(false);
    EXPECT_EQ(cc.attachedRigidbody(), &prb);
    prb.setEnabled(false);
    EXPECT_EQ(cc.attachedRigidbody(), nullptr);
    EXPECT_TRUE(cc.simulated());
    prb.setEnabled(true);
    EXPECT_EQ(cc.attachedRigidbody(), &prb);
    // Moving the parent carries the child collider into the zone.
    parent.transform().setPosition(Vec2{0, 0});
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerEnter:Child", "Child.triggerEnter:Zone",
                               "Parent.triggerEnter:Zone"}));
}

// The shield bubble case: a child trigger on the character's body is heard by both objects; a
// child with its own body keeps its contacts to itself.
TEST_F(PhysicsTest, ChildCollidersJoinTheParentBodyAndBothObjectsHear) {
    GameObject& hero = object("Hero", {0, 0});
    Rigidbody2D& rb = body(hero, BodyType::Dynamic);
    collider<CircleCollider2D>(hero, false).setRadius(0.3f);
    GameObject& bubble = engine.createObject("Bubble", &hero);
    bubble.addComponent<ContactLog>(&events);
    auto& bc = collider<CircleCollider2D>(bubble, true);
    bc.setRadius(1.0f);
    EXPECT_EQ(bc.attachedRigidbody(), &rb);
    EXPECT_EQ(world.bodyCount(), 1u);

    GameObject& enemy = object("Enemy", {1.1f, 0});
    collider<CircleCollider2D>(enemy, false).setRadius(0.2f);
    step();
    EXPECT_EQ(heard(), (Events{"Bubble.triggerEnter:Enemy", "Hero.triggerEnter:Enemy",
                               "Enemy.triggerEnter:Bubble"}));

    // The child moved on its parent body (local position) re-shapes the collider.
    bubble.transform().setLocalPosition({-3, 0, 0});
    step();
    EXPECT_EQ(heard(), (Events{"Bubble.triggerExit:Enemy", "Hero.triggerExit:Enemy",
                               "Enemy.triggerExit:Bubble"}));
    bubble.transform().setLocalPosition({0, 0, 0});
    step();
    heard();

    // Own kinematic body: the parent no longer hears the bubble's contacts. (A separate body
    // would now meet the character's own collider; the layers keep them apart.)
    hero.setLayer(layers::Player);
    bubble.setLayer(layers::Shield);
    Physics2D::ignoreLayerCollision(layers::Player, layers::Shield);
    body(bubble, BodyType::Kinematic);
    step();
    EXPECT_EQ(heard(), (Events{"Bubble.triggerStay:Enemy", "Enemy.triggerStay:Bubble"}));
    // ...and the child body follows the parent moved by position.
    hero.transform().setPosition(Vec2{-5, 0});
    step();
    EXPECT_EQ(heard(), (Events{"Bubble.triggerExit:Enemy", "Enemy.triggerExit:Bubble"}));
    EXPECT_NEAR(bubble.getComponent<Rigidbody2D>()->position().x, -5, 1e-4);
}

TEST_F(PhysicsTest, ChangesMadeInsideHooksAreSafe) {
    // On entering, the zone deactivates the visitor, destroys itself and leaves a new zone in
    // its place; the next step the new zone meets whatever is there.
    struct Eater : Component {
        Engine* e = nullptr;
        std::vector<std::string>* log = nullptr;
        void onTriggerEnter2D(Collider2D& other) override {
            other.gameObject().setActive(false);
            e->destroy(&gameObject());
            GameObject& n = e->createObject("NewZone");
            n.addComponent<ContactLog>(log);
            n.addComponent<CircleCollider2D>().setIsTrigger(true);
        }
    };
    GameObject& zone = object("Zone", {0, 0});
    collider<CircleCollider2D>(zone, true);
    auto& eater = zone.addComponent<Eater>();
    eater.e = &engine;
    eater.log = &events;
    GameObject& a = object("A", {0.3f, 0});
    collider<CircleCollider2D>(a, false);
    body(a, BodyType::Dynamic);
    GameObject& b = object("B", {-0.3f, 0});
    collider<CircleCollider2D>(b, false);
    body(b, BodyType::Dynamic);

    step();
    // A was eaten in Zone's first hook: A's own enter is not told (it is inactive) and its other
    // events of this step are dropped. The zone, waiting to be destroyed, hears nothing more; B
    // still meets it, and hears its exit when it goes at the end of the frame.
    Events got = heard();
    EXPECT_EQ(got, (Events{"Zone.triggerEnter:A", "B.triggerEnter:Zone", "B.triggerExit:Zone"}));
    step();
    EXPECT_EQ(heard(), (Events{"B.triggerEnter:NewZone", "NewZone.triggerEnter:B"}));
    EXPECT_EQ(Log::errorCount(), 0);
}

// An object offers a hook only to components that may hear it; the list follows the components
// as they come and go, also inside a hook, without changing who hears what or in which order.
TEST_F(PhysicsTest, HooksReachTheComponentsThatHearThemAsComponentsComeAndGo) {
    struct Named : Component {
        std::string name;
        std::vector<std::string>* log = nullptr;
        explicit Named(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    };
    struct StayOnly : Named {  // hears stays only; every other hook is left as it is
        using Named::Named;
        void onCollisionStay2D(const Collision2D&) override { log->push_back(name + ".stay"); }
    };
    struct Adder : Named {  // on its second stay adds a hearer, which hears that same stay
        using Named::Named;
        int stays = 0;
        void onCollisionStay2D(const Collision2D&) override {
            log->push_back(name + ".stay");
            if (++stays == 2) gameObject().addComponent<StayOnly>("late", log);
        }
    };
    GameObject& wall = object("Wall", {0, 0});
    collider<BoxCollider2D>(wall, false).setSize({1, 4});
    GameObject& ball = object("Ball", {-0.9f, 0});
    collider<CircleCollider2D>(ball, false);
    body(ball, BodyType::Dynamic);
    auto& first = ball.addComponent<StayOnly>("first", &events);
    ball.addComponent<Adder>("adder", &events);

    step();
    EXPECT_EQ(heard(), (Events{"Wall.collisionEnter:Ball", "Ball.collisionEnter:Wall"}));
    step();
    EXPECT_EQ(heard(), (Events{"Wall.collisionStay:Ball", "Ball.collisionStay:Wall", "first.stay",
                               "adder.stay"}));
    step();
    EXPECT_EQ(heard(), (Events{"Wall.collisionStay:Ball", "Ball.collisionStay:Wall", "first.stay",
                               "adder.stay", "late.stay"}));
    // Destroyed at the end of the frame: never told again, and the ones after it still are.
    engine.destroy(&first);
    step(2);
    EXPECT_EQ(heard(), (Events{"Wall.collisionStay:Ball", "Ball.collisionStay:Wall", "first.stay",
                               "adder.stay", "late.stay", "Wall.collisionStay:Ball",
                               "Ball.collisionStay:Wall", "adder.stay", "late.stay"}));
    ball.addComponent<StayOnly>("after", &events);
    step();
    EXPECT_EQ(heard(), (Events{"Wall.collisionStay:Ball", "Ball.collisionStay:Wall", "adder.stay",
                               "late.stay", "after.stay"}));
}

TEST_F(PhysicsTest, LayerMatrixStopsTriggersAndSolidContacts) {
    GameObject& pickup = object("Pickup", {0, 0}, layers::Pickup);
    collider<CircleCollider2D>(pickup, true);
    GameObject& bullet = object("Bullet", {0.2f, 0}, layers::Bullet);
    collider<CircleCollider2D>(bullet, true);
    body(bullet, BodyType::Kinematic);
    GameObject& enemy = object("Enemy", {-0.2f, 0}, layers::Enemy);
    collider<CircleCollider2D>(enemy, false);
    body(enemy, BodyType::Dynamic);
    Physics2D::ignoreLayerCollision(layers::Bullet, layers::Pickup);
    Physics2D::ignoreLayerCollision(layers::Enemy, layers::Pickup);
    step();
    EXPECT_EQ(heard(), (Events{"Bullet.triggerEnter:Enemy", "Enemy.triggerEnter:Bullet"}));
    // Restored: the pairs meet from the next step.
    Physics2D::ignoreLayerCollision(layers::Enemy, layers::Pickup, false);
    step();
    Events got = heard();
    EXPECT_NE(std::find(got.begin(), got.end(), "Pickup.triggerEnter:Enemy"), got.end());
    // A layer changed at run time is honoured at the next step.
    bullet.setLayer(layers::Pickup);
    Physics2D::ignoreLayerCollision(layers::Pickup, layers::Enemy);
    step();
    got = heard();
    EXPECT_NE(std::find(got.begin(), got.end(), "Bullet.triggerExit:Enemy"), got.end());
}

TEST_F(PhysicsTest, ScalingAnObjectReshapesItsCollider) {
    GameObject& zone = object("Zone", {0, 0});
    collider<CircleCollider2D>(zone, true).setRadius(0.5f);
    GameObject& hero = object("Hero", {1.2f, 0});
    collider<CircleCollider2D>(hero, false).setRadius(0.25f);
    body(hero, BodyType::Dynamic);
    step();
    EXPECT_TRUE(heard().empty());
    zone.transform().setLocalScale({1.1f * 1.1f, 1.1f * 1.1f, 1});  // radius 0.605: still apart
    step();
    EXPECT_TRUE(heard().empty());
    zone.transform().setLocalScale({2, 2, 1});
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerEnter:Hero", "Hero.triggerEnter:Zone"}));
    zone.transform().setLocalScale({0, 0, 1});  // too small to simulate: out of the world
    step();
    EXPECT_EQ(heard(), (Events{"Zone.triggerExit:Hero", "Hero.triggerExit:Zone"}));
}

// A trigger with few colliders on the layers it meets tests them one by one; with many it looks
// in a grid. The same scene, crowded with far-away colliders of either kind, must hear the same.
TEST(TriggerSearch, AFewCandidatesOrManyFindTheSamePairs) {
    constexpr int kAreas = 1, kMovers = 2, kFar = 3;
    auto run = [](int fillers, bool fillersMeetTriggers) {
        Log::setConsoleEnabled(false);
        Physics2D::resetCollisionMatrix();
        Physics2D::ignoreLayerCollision(kAreas, kAreas);
        if (!fillersMeetTriggers) {
            Physics2D::ignoreLayerCollision(kFar, kAreas);
            Physics2D::ignoreLayerCollision(kFar, kMovers);
        }
        Events events;
        {
            Engine engine{1};
            PhysicsWorld2D world;
            engine.addSystem(&world);
            auto object = [&](const std::string& name, Vec2 at, int layer) -> GameObject& {
                GameObject& o = engine.createObject(name);
                o.transform().setPosition(at);
                o.setLayer(layer);
                o.addComponent<ContactLog>(&events);
                return o;
            };
            // Static areas of every shape, some overlapping each other.
            for (int i = 0; i < 4; ++i) {
                GameObject& a = object("Area" + std::to_string(i), {1.5f * i, 0}, kAreas);
                if (i % 3 == 0) {
                    a.addComponent<CircleCollider2D>().radius = 1.0f;
                } else if (i % 3 == 1) {
                    a.addComponent<BoxCollider2D>().size = {1.5f, 2.5f};
                } else {
                    a.addComponent<PolygonCollider2D>().points = {{-1, -1}, {1, -1}, {0.2f, 1.2f}};
                }
                a.getComponent<Collider2D>()->isTrigger = true;
            }
            // Kinematic triggers and solids crossing them and each other.
            std::vector<GameObject*> movers;
            for (int i = 0; i < 4; ++i) {
                GameObject& m = object("Mover" + std::to_string(i), {-2.0f, 0.6f * i - 1}, kMovers);
                m.addComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
                if (i % 2 == 0) {
                    m.addComponent<BoxCollider2D>().size = {0.4f, 0.7f};
                } else {
                    m.addComponent<CircleCollider2D>().radius = 0.3f;
                }
                m.getComponent<Collider2D>()->isTrigger = i < 2;
                movers.push_back(&m);
            }
            for (int i = 0; i < fillers; ++i) {
                GameObject& f = engine.createObject("Far");
                f.transform().setPosition(Vec2{100.0f + 2.0f * (i % 10), 2.0f * (i / 10)});
                f.setLayer(kFar);
                f.addComponent<CircleCollider2D>().radius = 0.5f;
            }
            for (int s = 0; s < 30; ++s) {
                for (std::size_t i = 0; i < movers.size(); ++i)
                    movers[i]->transform().setPosition(
                        Vec2{-2.0f + 0.35f * s, 0.6f * static_cast<float>(i) - 1 + 0.05f * s});
                engine.runFrame(Engine::kFixedDeltaTime);
                events.push_back("-- step " + std::to_string(s));
            }
        }
        Physics2D::resetCollisionMatrix();
        Log::setConsoleEnabled(true);
        return events;
    };
    const Events alone = run(0, true);
    ASSERT_GT(std::count_if(alone.begin(), alone.end(),
                            [](const std::string& e) { return e.find("triggerStay") != e.npos; }),
              20);
    EXPECT_EQ(run(80, true), alone);   // the movers and areas look in the grid
    EXPECT_EQ(run(80, false), alone);  // they test their few candidates directly
}

}  // namespace
}  // namespace lapida::physics_test
