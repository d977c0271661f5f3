/*
 * Drives a zombie with real pathfinding, physics and behaviour components towards a fixed
 * character. The zombie helper builds the path service, the claim registry, the target and the
 * zombie in one go, and wires the component pointers by hand. The tests then run simulated time
 * and look at the path and the position: a normal chase, a search that fails until a map arrives,
 * and a freeze both near the start and at full speed. The physics world belongs to the fixture and
 * is registered before the scene is built.
 */
#include "enemies/ZombieAI.h"

#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/PathFinfingPrio.h"
#include "enemies/RotateZombie.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class ZombieAITest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine.addSystem(&physics);
    }
    void TearDown() override {
        engine.removeSystem(&physics);
        GameFixture::TearDown();
    }
    // A null graph is allowed and makes every search fail. The zombie starts at the origin with
    // the character three units to its right.
    ZombieAI& zombie(std::shared_ptr<const GridGraph> graph) {
        ZombieAI* made = nullptr;
        engine.build([&] {
            engine.createObject("PathService").addComponent<PathServiceHost>(graph, PathServiceMode::Deterministic);
            engine.createObject("PathFinfingPrio").addComponent<PathFinfingPrio>();
            target = &engine.createObject("Personaje(Clone)");
            target->transform().setPosition(Vec3{3, 0, 0});
            GameObject& z = engine.createObject("Esqueleto");
            auto& rb = z.addComponent<Rigidbody2D>();
            // The drag slows a body gradually, so without further force a moving zombie would
            // coast instead of stopping at once.
            rb.linearDrag = 2;
            auto& rot = z.addComponent<RotateZombie>();
            auto& seeker = z.addComponent<Seeker>();
            auto& ai = z.addComponent<ZombieAI>();
            ai.rb = &rb;
            ai.seeker = &seeker;
            ai.rotateZombie = &rot;
            auto& esq = z.addComponent<ComportamientoEsqueleto>();
            esq.ai = &ai;
            esq.rot = &rot;
            ai.myEnemy = &esq;
            made = &ai;
        });
        return *made;
    }
    PhysicsWorld2D physics;
    GameObject* target = nullptr;
};

TEST_F(ZombieAITest, ChasesAlongThePathHoldingItsClaims) {
    // 64 cells of 0.25 make a square 16 units wide from -8 to 8, with no walls, so the way to the
    // character is open.
    auto graph = std::make_shared<const GridGraph>(GridGraph::fromWalls({-8, -8}, 0.25f, 64, 64, {}, 0.3f));
    ZombieAI& ai = zombie(graph);
    seconds(2);
    ASSERT_TRUE(ai.path.has_value());
    EXPECT_GT(ai.transform().position().x, 1.0f) << "pushed towards the character";
}

TEST_F(ZombieAITest, AFailedSearchIsAskedAgainInsteadOfStandingForever) {
    // No graph: every search fails.
    ZombieAI& ai = zombie(nullptr);
    seconds(1);
    EXPECT_FALSE(ai.path.has_value());
    // Both true together would mean that the zombie still waits for an answer that has already
    // come, and it would never ask again.
    EXPECT_FALSE(ai.calculando && ai.seeker->isDone()) << "a delivered failure frees the zombie to ask again";
    // Now give the service a map: the next scheduled request finds a path.
    PathServiceHost::current()->service().setGraph(
        std::make_shared<const GridGraph>(GridGraph::fromWalls({-8, -8}, 0.25f, 64, 64, {}, 0.3f)));
    seconds(1);
    EXPECT_TRUE(ai.path.has_value());
}

TEST_F(ZombieAITest, FrozenZombieKeepsItsPathButAddsNoForce) {
    auto graph = std::make_shared<const GridGraph>(GridGraph::fromWalls({-8, -8}, 0.25f, 64, 64, {}, 0.3f));
    ZombieAI& ai = zombie(graph);
    // Long enough to receive a path, but too short to gather much speed. The freeze in full stride
    // has its own test below.
    frames(3);
    ai.myEnemy->VelACero();
    Vec3 before = ai.transform().position();
    seconds(1);
    EXPECT_NEAR(ai.transform().position().x, before.x, 0.05f);
    // The path survives the freeze, so only the movement stops.
    EXPECT_TRUE(ai.path.has_value());
}

// Freezing a zombie in full stride stops it where it is: the world stands still, it does not coast.
TEST_F(ZombieAITest, AZombieFrozenInFullStrideStandsWhereItIs) {
    auto graph = std::make_shared<const GridGraph>(GridGraph::fromWalls({-8, -8}, 0.25f, 64, 64, {}, 0.3f));
    ZombieAI& ai = zombie(graph);
    // Moved further off, so that the zombie is still on its way after 1.2 seconds and has not
    // already arrived.
    target->transform().setPosition(Vec3{7, 0, 0});
    seconds(1.2f);
    // Without real speed here the distance check at the end would pass even if freezing did
    // nothing.
    ASSERT_GT(ai.rb->velocity().length(), 0.5f) << "walking when the clock stops it";
    ai.myEnemy->VelACero();
    const Vec3 before = ai.transform().position();
    seconds(1);
    // With a drag of 2, a speed of 0.5 would still carry it about 0.2 units in that second, well
    // over this limit.
    EXPECT_LT(Vec3::distance(ai.transform().position(), before), 0.05f);
}

}  // namespace
}  // namespace lapida
