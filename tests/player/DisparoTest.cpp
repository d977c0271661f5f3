// The character's weapon in a small headless scene: the fire timer, the aiming threshold, the
// modes and their pick-ups, the flame, and the shots against walls, enemies and everything else.
#include "enemies/ComportamientoEsqueleto.h"
#include "player/BalaExplosiva.h"
#include "player/ControlBala0.h"
#include "player/ExplosionBala.h"
#include "support/CombatFixture.h"

namespace lapida::combat_test {
namespace {

// SetUp builds the whole scene again for each test and fills the pointers below. A stick position
// given with setOverride stays in force until it is set again.
class DisparoTest : public CombatTest {
  protected:
    void SetUp() override {
        engine.build([&] {
            dj = &perfil();
            aim = &palanca();
            keeper = &marcador();
            sound = &sonidos();
            pull = &pools(/*zombies=*/4);
            yo = &personaje();
        });
        arma = yo->getComponent<disparo>();
        salud = yo->getComponent<CharacController>();
    }

    /// A pick-up lying where the character stands.
    GameObject& item(const char* tag, Vec2 at = {0, 0}, int layer = layers::Pickup) {
        GameObject& o = engine.createObject(std::string("Item_") + tag);
        o.setTag(tag);
        o.setLayer(layer);
        o.transform().setPosition(at);
        auto& c = o.addComponent<CircleCollider2D>();
        c.radius = 0.3f;
        c.isTrigger = true;
        return o;
    }
    // Source 4 carries the flame's sound and source 5 the explosion's in the checks below.
    AudioSource& fuente(int i) { return *sound->audioSources[static_cast<std::size_t>(i)]; }
    // The counter belongs to the run, not to the weapon, and grows until RunStats::reset(), so
    // tests that need a fresh count reset it first.
    int disparos() const { return RunStats::current().shots; }

    DatosJugador* dj = nullptr;
    FixedJoystick* aim = nullptr;
    puntuacionEscena* keeper = nullptr;
    gamePlaySoundController* sound = nullptr;
    Pull* pull = nullptr;
    GameObject* yo = nullptr;
    disparo* arma = nullptr;
    CharacController* salud = nullptr;
};

struct TimerCase {
    float frame;
    int notAimingFrames;  // the stick is released for these first frames
    int firstShot;        // frame (1-based) of the first shot
    int gap;              // frames between later shots
};

// Frame lengths that do not divide 0.3 or 0.2, so the frame in which the timer runs out is plain.
TEST_F(DisparoTest, FiresOnlyWhenTheTimerRunsOutFirstAfterPointThreeThenEveryPointTwo) {
    // The shot comes in the first frame whose summed time reaches the limit. With 0.007 s frames,
    // 0.3 / 0.007 is 42.86, hence frame 43, and 0.2 / 0.007 is 28.57, hence 29 more; with 0.045 s
    // the same sums give 6.67 and 4.44, hence 7 and 5.
    for (const TimerCase& tc :
         {TimerCase{0.007f, 0, 43, 29}, TimerCase{0.045f, 0, 7, 5},
          TimerCase{0.007f, 30, 43, 29} /* the timer ran while not aiming */}) {
        SCOPED_TRACE(testing::Message()
                     << "frame " << tc.frame << ", released for " << tc.notAimingFrames);
        RunStats::reset();
        // The previous case left the timer on its shorter wait between shots, so the starting 0.3
        // is put back by hand.
        arma->tiempo = 0.3f;
        std::vector<int> shotFrames;
        for (int f = 1; f <= tc.firstShot + 3 * tc.gap; ++f) {
            aim->setOverride(f > tc.notAimingFrames ? Vec2{1, 0} : Vec2{});
            const int before = disparos();
            engine.runFrame(tc.frame);
            if (disparos() != before) shotFrames.push_back(f);
        }
        ASSERT_EQ(shotFrames.size(), 4u);
        EXPECT_EQ(shotFrames[0], tc.firstShot);
        for (std::size_t i = 1; i < shotFrames.size(); ++i)
            EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], tc.gap);
    }
}

TEST_F(DisparoTest, AStickOfExactlyPointOneIsNotAiming) {
    struct Case {
        Vec2 stick;
        bool fires;
    };
    for (const Case& c : {Case{{0.1f, 0}, false}, Case{{0, -0.1f}, false}, Case{{-0.1f, 0}, false},
                          Case{{0, 0}, false}, Case{{0.1001f, 0}, true}, Case{{0.08f, 0.07f}, true},
                          Case{{0, 1}, true}}) {
        SCOPED_TRACE(testing::Message() << "stick (" << c.stick.x << ", " << c.stick.y << ")");
        EXPECT_EQ(disparo::apuntando(c.stick), c.fires);
        RunStats::reset();
        aim->setOverride(c.stick);
        frames(60);
        EXPECT_EQ(disparos() > 0, c.fires);
    }
    // The flame does not burn at 0.1 either, and keeps its fuel.
    arma->maxCombustible = 5;
    arma->ponerLanzallamas();
    aim->setOverride(Vec2{0.1f, 0});
    frames(10);
    EXPECT_FALSE(arma->Lanzallamas->activeSelf());
    EXPECT_FLOAT_EQ(arma->combustible, 5.0f);
    EXPECT_FALSE(fuente(4).isPlaying());
}

// The timer is read after one frame, when it is already partly run down, and must not move during
// 40 frames. That is about 0.67 s, more than twice the longest wait, so a running timer would have
// fired.
TEST_F(DisparoTest, TheTimerStandsWhilePausedOrDead) {
    aim->setOverride(Vec2{1, 0});
    frames(1);
    const float t = arma->tiempo;
    MenuPausa::isPaused = true;
    frames(40);
    EXPECT_FLOAT_EQ(arma->tiempo, t);
    EXPECT_EQ(disparos(), 0);
    MenuPausa::isPaused = false;
    salud->llamado = true;  // the death is not this test's business
    salud->health = 0;
    frames(40);
    EXPECT_FLOAT_EQ(arma->tiempo, t);
    EXPECT_EQ(disparos(), 0);
    salud->health = 50;
    frames(40);
    EXPECT_GT(disparos(), 0);
}

// Disparar() is called directly, so the timer plays no part. The stick is only half pushed, yet
// the bullet's direction has length 1: the push sets where it flies, not how fast.
TEST_F(DisparoTest, NormalBulletLeavesTheMuzzleAndFliesAlongTheStick) {
    frames(1);
    yo->transform().setRotation(90);  // facing +y
    aim->setOverride(Vec2{0, 0.5f});
    arma->Disparar();
    ASSERT_EQ(pull->bala0Usadas.size(), 1u);
    ControlBala0* b = pull->bala0Usadas.front();
    // 0.3 forward, 0.13 to the right of a character facing +y.
    EXPECT_NEAR(b->transform().position().x, 0.13f, 1e-5f);
    EXPECT_NEAR(b->transform().position().y, 0.3f, 1e-5f);
    EXPECT_NEAR(b->transform().rotation(), 0.0f,
                1e-4f);  // turned by -90: the sprite's up is the flight
    EXPECT_NEAR(b->direccion.x, 0.0f, 1e-6f);
    EXPECT_NEAR(b->direccion.y, 1.0f, 1e-6f);
    // The held stick keeps the weapon firing meanwhile, so the first bullet is followed through
    // its own pointer.
    frames(30);
    EXPECT_NEAR(b->transform().position().y, 0.3f + 30 * kFrame * b->velocidad, 1e-3f);
}

TEST_F(DisparoTest, PickUpsSwitchTheModeAndRefill) {
    arma->maxBalasExplo = 1;
    arma->maxCombustible = 3;
    frames(1);

    GameObject& municion = item("municionExplosiva");
    // A Ref turns false once its object is destroyed, so it can show that the pick-up is gone
    // where the plain reference would dangle.
    Ref<GameObject> m = &municion;
    steps(2);
    EXPECT_FALSE(m) << "the pick-up is used up";
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Explosiva);
    EXPECT_EQ(arma->balasExplo, 1);
    EXPECT_FALSE(arma->Lanzallamas->activeSelf());

    // One explosive shot uses the load up; the next one is a normal bullet.
    aim->setOverride(Vec2{1, 0});
    const std::size_t explosivasAntes = pull->balaExplosivaUsadas.size();
    while (disparos() < 1) frames(1);
    EXPECT_EQ(pull->balaExplosivaUsadas.size(), explosivasAntes + 1);
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Normal);
    while (disparos() < 2) frames(1);
    EXPECT_EQ(pull->bala0Usadas.size(), 1u);
    aim->setOverride(Vec2{});

    // Fuel over explosive bullets: the bullets are lost; when the fuel is gone it is the gun again.
    arma->ponerDisparoExplosivo();
    item("combustible");
    steps(2);
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Lanzallamas);
    EXPECT_FLOAT_EQ(arma->combustible, 3.0f);
    aim->setOverride(Vec2{1, 0});
    // The fuel is counted in seconds of burning: 3 units last about 180 frames at 60 a second. The
    // cast drops any fraction, and the two extra frames make up for it.
    frames(static_cast<int>(3.0f / kFrame) + 2);
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Normal);
}

// Fuel falls by the frame's length while the stick is held: 10 frames leave about 0.833 of 1. The
// 20 released frames take nothing, and the rest, some 50 frames' worth, runs out within the last
// 61 aimed ones.
TEST_F(DisparoTest, FlameBurnsOnlyWhileAimingAndGoesOutWithItsSound) {
    arma->maxCombustible = 1;
    frames(1);
    arma->ponerLanzallamas();
    aim->setOverride(Vec2{1, 0});
    frames(1);
    EXPECT_TRUE(arma->Lanzallamas->activeSelf());
    EXPECT_TRUE(fuente(4).isPlaying());
    frames(9);
    EXPECT_NEAR(arma->combustible, 1.0f - 10 * kFrame, 1e-4f);

    aim->setOverride(Vec2{});
    frames(20);
    EXPECT_FALSE(arma->Lanzallamas->activeSelf());
    EXPECT_FALSE(fuente(4).isPlaying());
    EXPECT_NEAR(arma->combustible, 1.0f - 10 * kFrame, 1e-4f) << "no fuel used while not aiming";

    aim->setOverride(Vec2{0, -1});
    frames(1);
    EXPECT_TRUE(arma->Lanzallamas->activeSelf());
    EXPECT_TRUE(fuente(4).isPlaying());
    frames(60);
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Normal);
    EXPECT_FALSE(arma->Lanzallamas->activeSelf());
    EXPECT_FALSE(fuente(4).isPlaying());
}

// The stick stays held across the pick-up, so the sound cannot have stopped because aiming ended:
// the change of mode itself has to stop it and clear wasLanzallamas.
TEST_F(DisparoTest, ExplosiveAmmunitionPickedUpMidFlameSilencesTheFlame) {
    arma->maxCombustible = 5;
    arma->maxBalasExplo = 3;
    frames(1);
    arma->ponerLanzallamas();
    aim->setOverride(Vec2{1, 0});
    frames(2);
    ASSERT_TRUE(fuente(4).isPlaying());
    item("municionExplosiva");
    steps(2);
    EXPECT_EQ(arma->tipoDisparo, disparo::TipoDisparo::Explosiva);
    EXPECT_FALSE(fuente(4).isPlaying());
    EXPECT_FALSE(sound->wasLanzallamas);
}

// The enemy first has to survive three steps with the flame unlit, so that its later return to the
// pool can be put down to the flame.
TEST_F(DisparoTest, TheFlameKillsWhatItReaches) {
    dj->RamaL = 4;  // the long flame: 0.85 of full reach
    frames(1);
    EXPECT_FLOAT_EQ(arma->Lanzallamas->transform().localScale().x, 0.85f);
    ComportamientoEsqueleto* z = pull->sacarPullEsque({2.0f, 0, 0}, 180);
    const int puntos = keeper->puntos;
    steps(3);
    ASSERT_FALSE(z->enLibres) << "the flame is not lit yet";
    arma->maxCombustible = 5;
    arma->ponerLanzallamas();
    aim->setOverride(Vec2{1, 0});
    steps(3);
    EXPECT_TRUE(z->enLibres);
    EXPECT_EQ(keeper->puntos, puntos + z->puntuacion);
}

// The explosion carries 15 points. Levels 0, 3 and 8 take them all, 100 to 85; levels 4, 5, 7 and
// 9 take 7, the whole part of 15 / 2, 100 to 93. Level 8 shows that the relief is not simply "4
// and up".
TEST_F(DisparoTest, ExplosionHurtsTheCharacterByUpgradeLevel) {
    struct Case {
        int ramaE;
        float health;
    };
    frames(1);
    for (const Case& c : {Case{0, 85}, Case{3, 85}, Case{4, 93}, Case{5, 93}, Case{7, 93},
                          Case{8, 85}, Case{9, 93}}) {
        SCOPED_TRACE(testing::Message() << "RamaE " << c.ramaE);
        dj->RamaE = c.ramaE;
        // The previous case's hit left the character blinking, so its health, its guard and the
        // running routine are all put back before the next explosion.
        salud->health = 100;
        salud->intocable = false;
        salud->stopAllRoutines();
        Ref<GameObject> ex =
            &engine.instantiate(content::explosionTemplate(), yo->transform().position(), 0);
        ASSERT_EQ(ex->getComponent<ExplosionBala>()->danoExplosion, 15);
        steps(2);
        EXPECT_FLOAT_EQ(salud->health, c.health);
        steps(5);
        EXPECT_FALSE(ex) << "gone after 0.08 s";
    }
}

// The enemies start 0.8 and 3.5 units from the centre at x = 5. The score has to equal one enemy's
// value exactly, so a kill that paid twice would fail too.
TEST_F(DisparoTest, ExplosionKillsEnemiesInItsReachWithPoints) {
    frames(1);
    ComportamientoEsqueleto* cerca = pull->sacarPullEsque({5.8f, 0, 0}, 0);
    ComportamientoEsqueleto* lejos = pull->sacarPullEsque({8.5f, 0, 0}, 0);
    steps(2);
    engine.instantiate(content::explosionTemplate(), Vec3{5, 0, 0}, 0);
    steps(3);
    EXPECT_TRUE(cerca->enLibres);
    EXPECT_FALSE(lejos->enLibres);
    EXPECT_EQ(keeper->puntos, cerca->puntuacion);
}

// Bursts are counted by watching the run's explosion counter frame by frame. At level 5 the bullet
// stays where it hit and bursts again after 0.2 s; at levels 4 and 6 it bursts once.
TEST_F(DisparoTest, ExplosiveBulletBurstsOnceOrTwiceByUpgradeLevel) {
    struct Case {
        int ramaE;
        int explosions;
    };
    pared({4, 0}, {1, 6});
    frames(1);
    for (const Case& c : {Case{4, 1}, Case{5, 2}, Case{6, 1}}) {
        SCOPED_TRACE(testing::Message() << "RamaE " << c.ramaE);
        dj->RamaE = c.ramaE;
        RunStats::reset();
        aim->setOverride(Vec2{1, 0});
        // The bullet takes its direction from the stick as it leaves the pool, so the stick is
        // held just for this call; letting go afterwards keeps the weapon from adding shots of its
        // own.
        BalaExplosiva* b = pull->sacarPullBalaExplosiva({0, 0, 0}, 0);
        aim->setOverride(Vec2{});
        Ref<BalaExplosiva> viva = b;
        std::vector<double> tiempos;
        std::vector<Vec3> sitios;
        for (int f = 0; f < 90; ++f) {
            const int antes = RunStats::current().explosions;
            frames(1);
            if (RunStats::current().explosions != antes) {
                tiempos.push_back(engine.time());
                // Finds the burst just counted: an explosion lasts 0.08 s, so the first is gone
                // when the second comes 0.2 s later.
                GameObject* e = engine.find("Explosion(Clone)");
                ASSERT_NE(e, nullptr);
                sitios.push_back(e->transform().position());
                EXPECT_TRUE(fuente(5).isPlaying());
                if (c.explosions == 2 && tiempos.size() == 1) {
                    EXPECT_TRUE(viva) << "waits for the second burst";
                }
            }
        }
        ASSERT_EQ(static_cast<int>(tiempos.size()), c.explosions);
        EXPECT_FALSE(viva) << "destroyed after exploding, never back in the pool";
        // The wall is 1 wide around x = 4, which puts its near face at 3.5.
        EXPECT_NEAR(sitios.front().x, 3.5f, 0.4f) << "at the wall's face";
        if (c.explosions == 2) {
            EXPECT_NEAR(tiempos[1] - tiempos[0], 0.2, kFrame + 1e-6);
            EXPECT_EQ(sitios[0], sitios[1]) << "the bullet stopped where it first burst";
        }
        EXPECT_TRUE(pull->balaExplosivaUsadas.empty());
    }
}

// The first two shots get 18 frames to pass the items, centred at x = 2 and 3.5, and 20 more to
// reach the wall, whose near face is at 5.5. At about 4 units per 18 frames, 38 frames would cover
// more than 8.
TEST_F(DisparoTest, BulletsStopAtWallsAndEnemiesAndPassThroughEverythingElse) {
    pared({6, 0}, {1, 6});
    // Items and other areas on a layer the shots do meet, so the bullet's own rule is what lets
    // them through.
    Ref<GameObject> orbe = &item("vida", {2, 0}, layers::Default);
    Ref<GameObject> zona = &item("ralentizacion", {3.5f, 0}, layers::Default);
    frames(1);
    aim->setOverride(Vec2{1, 0});
    ControlBala0* b = pull->sacarPullBala0({0, 0, 0}, 0);
    BalaExplosiva* be = pull->sacarPullBalaExplosiva({0, 0.5f, 0}, 0);
    Ref<BalaExplosiva> beViva = be;
    aim->setOverride(Vec2{});
    frames(18);  // about 4 units: past both items
    EXPECT_FALSE(b->enLibres);
    EXPECT_GT(b->transform().position().x, 3.6f);
    EXPECT_TRUE(beViva);
    EXPECT_EQ(RunStats::current().explosions, 0);
    frames(20);
    EXPECT_TRUE(b->enLibres) << "back in the pool at the wall";
    EXPECT_FALSE(b->gameObject().activeSelf());
    EXPECT_FALSE(beViva);
    EXPECT_EQ(RunStats::current().explosions, 1);
    EXPECT_TRUE(orbe && zona);

    // An enemy: both go back to their pools, and the kill scores.
    ComportamientoEsqueleto* z = pull->sacarPullEsque({3, -2, 0}, 0);
    steps(2);
    aim->setOverride(Vec2{0, -1});
    ControlBala0* b2 = pull->sacarPullBala0({3, 0, 0}, -90);
    aim->setOverride(Vec2{});
    frames(20);
    EXPECT_TRUE(b2->enLibres);
    EXPECT_TRUE(z->enLibres);
    EXPECT_EQ(keeper->puntos, z->puntuacion);
}

// Switching the stick's object off leaves the bullet with no joystick to read. It must report
// exactly one error and still have (1, 0) as its direction.
TEST_F(DisparoTest, BulletWithoutAnAimingStickLogsAndKeepsItsDirection) {
    frames(1);
    aim->gameObject().setActive(false);
    std::vector<std::string> errores;
    const int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Error) errores.push_back(m);
    });
    ControlBala0* b = pull->sacarPullBala0({0, 0, 0}, 0);
    // Removed before the checks, because the listener writes into the local vector above and must
    // not outlive it.
    Log::removeListener(id);
    EXPECT_EQ(errores, std::vector<std::string>{"no hay joystick"});
    EXPECT_EQ(b->direccion, (Vec2{1, 0}));
}

}  // namespace
}  // namespace lapida::combat_test
