/*
 * Runs the random spawner against a real pool in a small scene, with settings that make it try to
 * place something in every frame. SetUp builds the character, the score, the pool and the spawner,
 * runs one frame and then moves the played time forward. Each test changes one condition, such as
 * a wall, a stopped clock or a reached cap, and compares the pool's lists of used objects before
 * and after some frames. Objects placed during setup are already in those lists, so the tests
 * compare with a starting count instead of zero.
 */
#include "enemies/GeneracionEnemigos.h"

#include "run/Pull.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "pickups/puntuacionEscena.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class SpawnerTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine.addSystem(&world3d);
        engine.build([&] {
            GameObject& pj = engine.createObject("Personaje(Clone)");
            pj.transform().setPosition(Vec3{0, 0, 0});
            engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
            auto& p = engine.createObject("Pull").addComponent<Pull>();
            // Each template is a name and a function that adds just the behaviour component. These
            // zombies have no ZombieAI or body, so they can be checked where they were spawned.
            p.esqueleto = {"Esqueleto", [](GameObject& z) { z.addComponent<ComportamientoEsqueleto>(); }};
            p.rangeEnemy = {"Range", [](GameObject& z) { z.addComponent<ComportamientoRange>(); }};
            p.lapida = {"Lapida", [](GameObject& z) { z.addComponent<ControladorLapida>(); }};
            // High enough that no cap interferes unless a test lowers it.
            p.maxNumEsque = 100;
            p.maxNumRange = 100;
            p.maxNumLapi = 100;
            pull = &p;
            auto& g = engine.createObject("GeneradorEnemigos").addComponent<GeneracionEnemigos>();
            g.pull = &p;
            g.distanciaDeSpawn = 10;
            g.topeEnemigo = 1;  // every countdown reset to 0: an attempt every frame
            g.topeRange = 1;
            g.topeLapida = 1;
            g.rangoEnemigo = 3;
            g.rangoRange = 3;
            g.rangoLapida = 3;
            gen = &g;
        });
        frames(1);
        // Past the slow first second of a run: every reset countdown fires in the next frame.
        gen->tiempoTranscurrido = 100;
    }
    void TearDown() override {
        // The engine was given only the address of this member, so it is taken out before the base
        // fixture tears down.
        engine.removeSystem(&world3d);
        GameFixture::TearDown();
    }
    PhysicsWorld3D world3d;
    Pull* pull = nullptr;
    GeneracionEnemigos* gen = nullptr;
};

TEST_F(SpawnerTest, SpawnsAwayFromTheCharacterFacingIt) {
    frames(30);
    ASSERT_FALSE(pull->esqueUsados.empty());
    for (auto* z : pull->esqueUsados) {
        Vec3 p = z->transform().position();
        // The character stands at the origin, so the length of the position is the distance to it.
        // It must exceed the range of 3, while x stays within the spawn distance of 10.
        EXPECT_GT(Vec2(p.x, p.y).length(), 3.0f);
        EXPECT_LE(std::fabs(p.x), 10.0f);
        EXPECT_FLOAT_EQ(p.z, 0.1f);
        EXPECT_NEAR(z->transform().rotation(), gen->getRotation(p), 1e-3);
    }
    EXPECT_EQ(pull->lapidasUsadas.front()->gameObject().name(), "Lapida0");
}

TEST_F(SpawnerTest, BlockedEverywhereOnlyTombstonesArePlaced) {
    // One wall-test box under the whole spawn square.
    GameObject& wall = engine.createObject("Pared");
    auto& box = wall.addComponent<BoxCollider3D>();
    box.center = {0, 0, 0};
    // The box reaches from -20 to 20 in x and y and from -1 to 1 in z, so every candidate within
    // 10 units lies inside it.
    box.size = {40, 40, 2};
    frames(1);
    // True means that the position is blocked.
    EXPECT_TRUE(gen->comprobarPos({1, 1}));
    // Counted only once the wall stands, since the frame above and those of the setup may have
    // placed zombies.
    std::size_t before = pull->esqueUsados.size();
    std::size_t lapidas = pull->lapidasUsadas.size();
    frames(10);
    EXPECT_EQ(pull->esqueUsados.size(), before);
    EXPECT_GT(pull->lapidasUsadas.size(), lapidas) << "a tombstone is still placed at the last candidate";
}

TEST_F(SpawnerTest, AFrozenSpawnerNeitherCountsNorSpawnsAndItsClockStands) {
    gen->reloj = false;
    float t = gen->tiempoTranscurrido;
    float m = gen->multiplicador;
    std::size_t before = pull->esqueUsados.size();
    frames(60);
    EXPECT_EQ(pull->esqueUsados.size(), before);
    // Exact equality on purpose: a frozen clock must not move even by a rounding step.
    EXPECT_EQ(gen->tiempoTranscurrido, t);
    EXPECT_EQ(gen->multiplicador, m);
    gen->reloj = true;
    frames(2);
    EXPECT_GT(pull->esqueUsados.size(), before);
}

TEST_F(SpawnerTest, TheCountdownSpeedupIsOnePlusLogOfThePlayedTime) {
    gen->generateEnemy = gen->generateRange = gen->generateLapida = false;
    // One frame short of ten seconds, so the multiplier is worked out at 10: 1 + log10(10) = 2.
    gen->tiempoTranscurrido = 10.0f - 1.0f / 60.0f;
    frames(1);
    EXPECT_NEAR(gen->multiplicador, 2.0f, 1e-3);
}

TEST_F(SpawnerTest, AtTheCapNothingIsPlaced) {
    // The cap becomes the number already in use, so each of the attempts in the next 20 frames has
    // to be refused.
    pull->maxNumEsque = static_cast<int>(pull->esqueUsados.size());
    std::size_t before = pull->esqueUsados.size();
    frames(20);
    EXPECT_EQ(pull->esqueUsados.size(), before);
}

}  // namespace
}  // namespace lapida
