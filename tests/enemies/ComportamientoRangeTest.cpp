// The ranged enemy in a small headless scene: what it decides and does from distance and line of
// sight, its reload timer, the freeze, and its bullets.
#include "content/CombatValues.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/EnemyAmmo.h"
#include "enemies/RangeEnemyAI.h"
#include "enemies/RotateZombie.h"
#include "support/CombatFixture.h"

namespace lapida::combat_test {
namespace {

using Accion = ComportamientoRange::acciones;

class ComportamientoRangeTest : public CombatTest {
  protected:
    void SetUp() override {
        engine.build([&] {
            perfil();
            palanca();
            marcador();
            sonidos();
            pull = &pools(/*zombies=*/2, /*lapidas=*/1, 0, /*range=*/2, /*balasEnemigas=*/2);
            yo = &personaje();
        });
        frames(1);
    }

    /// A ranged enemy out of the pool at `at`, facing +x.
    ComportamientoRange& tirador(Vec2 at) {
        ComportamientoRange* r = pull->sacarPullRange(Vec3{at, 0.1f}, 0);
        EXPECT_NE(r, nullptr);
        return *r;
    }
    /// A trigger area carrying `tag` across the line between the character and an enemy on +x.
    GameObject& area(const char* tag, Vec2 at, int layer) {
        GameObject& o = engine.createObject(std::string("Area_") + tag);
        o.setTag(tag);
        o.setLayer(layer);
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider2D>();
        c.size = {0.3f, 3};
        c.isTrigger = true;
        return o;
    }
    int tiros() const { return RunStats::current().rangedShots; }

    Pull* pull = nullptr;
    GameObject* yo = nullptr;
};

// Each case: where the enemy stands, what lies between, and what it does over its first frames.
TEST_F(ComportamientoRangeTest, DecidesFromDistanceAndSightAndActs) {
    struct Case {
        const char* name;
        Vec2 at;
        const char* between;  // tag of what stands between (nullptr: nothing)
        int layer;
        Accion action;  // after the frame in which it could first shoot
        bool shoots;
    };
    const Case cases[] = {
        {"far", {9, 0}, nullptr, 0, Accion::Andando, false},
        {"near and in sight", {4, 0}, nullptr, 0, Accion::Cargando, true},
        {"near behind a wall", {4, 0}, "pared", layers::Wall, Accion::Andando, false},
        {"near behind something else", {4, 0}, "vida", layers::Pickup, Accion::Andando, false},
        {"the shield between counts as sight",
         {4, 0},
         "shield",
         layers::Shield,
         Accion::Cargando,
         true},
        {"the character's shots count as sight",
         {4, 0},
         "weapon",
         layers::Bullet,
         Accion::Cargando,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunStats::reset();
        Ref<GameObject> obstaculo;
        if (c.between) obstaculo = &area(c.between, {2, 0}, c.layer);
        ComportamientoRange& r = tirador(c.at);
        // Pooled enemies carry their state over; each case starts as a fresh one would.
        r.actualTimeToShoot = 0;
        r.currentAction = Accion::Andando;
        steps(2);  // into the world, started, first decision
        EXPECT_EQ(r.currentAction, c.action);
        EXPECT_EQ(r.ai->andar, c.action == Accion::Andando);
        EXPECT_EQ(tiros(), c.shoots ? 1 : 0);
        if (c.shoots) {
            EXPECT_NEAR(r.actualTimeToShoot, r.timeToShoot - Engine::kFixedDeltaTime, 1e-5f);
            ASSERT_EQ(pull->balasEnemigasUsadas.size(), 1u);
            EnemyAmmo* b = pull->balasEnemigasUsadas.front();
            EXPECT_NEAR(b->direccion.x, -1.0f, 1e-5f);
            EXPECT_NEAR(b->transform().rotation(), 180.0f - 90.0f, 1e-3f);
            b->entrarPull();
        } else {
            EXPECT_LT(r.actualTimeToShoot, 0.0f) << "the reload timer runs while walking";
        }
        r.entrarPull();
        if (obstaculo) engine.destroy(obstaculo.get());
        steps(1);
    }
}

TEST_F(ComportamientoRangeTest, ReloadTimerSpacesTheShotsAndRunsDownUnclampedWhileWalking) {
    ComportamientoRange& r = tirador({9, 0});
    frames(120);  // two seconds out of range
    EXPECT_EQ(r.currentAction, Accion::Andando);
    EXPECT_NEAR(r.actualTimeToShoot, -120 * kFrame, 1e-3f)
        << "counted from its first frame, not clamped";

    r.transform().setPosition(Vec2{4, 0});
    std::vector<int> shotFrames;
    for (int f = 0; f < 400; ++f) {
        const int antes = tiros();
        frames(1);
        if (tiros() != antes) shotFrames.push_back(f);
        for (EnemyAmmo* b : std::vector<EnemyAmmo*>(pull->balasEnemigasUsadas)) b->entrarPull();
    }
    ASSERT_GE(shotFrames.size(), 3u);
    EXPECT_LE(shotFrames[0], 1) << "in sight with the timer run out: at once";
    // timeToShoot apart, plus the frame in which the decision reads the timer before it counts
    // down (and one more when the countdown lands a hair above 0).
    for (std::size_t i = 1; i < shotFrames.size(); ++i) {
        const float gap = static_cast<float>(shotFrames[i] - shotFrames[i - 1]) * kFrame;
        EXPECT_GE(gap, r.timeToShoot);
        EXPECT_LE(gap, r.timeToShoot + 2 * kFrame + 1e-4f);
    }
}

TEST_F(ComportamientoRangeTest, WithNothingHitTheDecisionStandsAndNothingIsDone) {
    // A character that the ray cannot see at all: no collider anywhere on the line.
    yo->getComponent<CircleCollider2D>()->setEnabled(false);
    ComportamientoRange& r = tirador({4, 0});
    frames(1);
    r.currentAction = Accion::Cargando;
    r.actualTimeToShoot = 0.5f;
    frames(10);
    EXPECT_EQ(r.currentAction, Accion::Cargando);
    EXPECT_FLOAT_EQ(r.actualTimeToShoot, 0.5f);
    EXPECT_EQ(tiros(), 0);
}

TEST_F(ComportamientoRangeTest, AFrozenEnemyNeitherDecidesNorCountsNorShootsNorWalks) {
    ComportamientoRange& r = tirador({9, 0});
    frames(5);
    r.VelACero();
    const float t = r.actualTimeToShoot;
    r.transform().setPosition(Vec2{4, 0});
    frames(120);
    EXPECT_EQ(r.currentAction, Accion::Andando);
    EXPECT_FLOAT_EQ(r.actualTimeToShoot, t);
    EXPECT_EQ(tiros(), 0);
    EXPECT_EQ(r.ai->speed, 0.0f);
    EXPECT_FALSE(r.rot->active);
    r.Restaurar();
    frames(2);
    EXPECT_EQ(tiros(), 1);
    EXPECT_EQ(r.ai->speed, content::combate::kFuerzaRange);
}

TEST_F(ComportamientoRangeTest, BulletFliesThroughEnemiesAndStopsAtAWall) {
    pared({-5, 0}, {1, 6});
    ComportamientoEsqueleto* z = pull->sacarPullEsque({-2, 3, 0}, 0);
    steps(2);
    EnemyAmmo* b = pull->sacarPullBalaEnemiga({-2, 5, 0}, 0);
    b->setDir({0, -1});
    frames(40);  // about 4 units: through the zombie at y = 3, and past the character's row
    EXPECT_FALSE(b->enLibres);
    EXPECT_FALSE(z->enLibres);
    EXPECT_LT(b->transform().position().y, 1.5f);

    EnemyAmmo* c = pull->sacarPullBalaEnemiga({-2, 0, 0}, 180);
    c->setDir({-1, 0});
    frames(40);
    EXPECT_TRUE(c->enLibres) << "back in the pool at the wall";
    EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_EQ(std::count(pull->balasEnemigasLibres.begin(), pull->balasEnemigasLibres.end(), c), 1);
}

// A tombstone's slowing area is a trigger that is neither an enemy, the character nor a shot:
// an enemy bullet that enters it goes back to its pool.
TEST_F(ComportamientoRangeTest, BulletStopsInATombstonesSlowingArea) {
    ControladorLapida* l = pull->sacarPullLapida({-5, 0, 0});
    ASSERT_NE(l, nullptr);
    steps(2);
    EnemyAmmo* b = pull->sacarPullBalaEnemiga({-1.5f, 0, 0}, 180);
    b->setDir({-1, 0});
    frames(20);  // 2 units: into the ring (its edge 1.6 from the grave), short of the grave
    EXPECT_TRUE(b->enLibres);
    EXPECT_GT(b->transform().position().x, -4.0f);
}

TEST_F(ComportamientoRangeTest, BulletHitsTheCharacter) {
    auto* salud = yo->getComponent<CharacController>();
    EnemyAmmo* b = pull->sacarPullBalaEnemiga({3, 0, 0}, 180);
    b->setDir({-1, 0});
    frames(40);
    EXPECT_TRUE(b->enLibres);
    EXPECT_FLOAT_EQ(salud->health, 100 - salud->danoBala);
}

}  // namespace
}  // namespace lapida::combat_test
