// Tombstones in a small headless scene: the bar, the waves, the slowing area at the zombie cap,
// the freeze, digging out (and not while paused), and a reused tombstone's countdown.
#include <algorithm>

#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "platform/render/SpriteRenderer.h"
#include "support/CombatFixture.h"

namespace lapida::combat_test {
namespace {

// The pool holds a single tombstone, so each placement hands back the same object and the tests
// can keep it in lapida for their whole run.
class ControladorLapidaTest : public CombatTest {
  protected:
    void SetUp() override {
        engine.build([&] {
            perfil();
            palanca();
            keeper = &marcador();
            sound = &sonidos();
            lienzo();
            pull = &pools(/*zombies=*/6, /*lapidas=*/1);
            GameObject& g = engine.createObject("GeneradorEnemigos");
            gen = &g.addComponent<GeneracionEnemigos>();
            // With the spawner's own generation off, zombies in esqueUsados can only come from the
            // tombstone's waves. The component itself stays because getRotation is needed to check
            // which way they face.
            gen->generateEnemy = gen->generateRange = gen->generateLapida = false;
            gen->pull = pull;
            // The character starts well away from the places where graves are put, so nothing is
            // dug out until a test calls pisar.
            yo = &personaje({-8, 0});
        });
        frames(1);
        ASSERT_EQ(pull->lapidasLibres.size(), 1u);
        lapida = pull->lapidasLibres.front();
    }

    // Takes the tombstone out of the pool and runs one frame on it. That frame already uses up
    // countdown, so a test that needs an exact value sets contador after this call.
    ControladorLapida& colocar(Vec3 p = {3, 2, 0.1f}) {
        ControladorLapida* l = pull->sacarPullLapida(p);
        EXPECT_EQ(l, lapida);
        frames(1);
        return *l;
    }
    float escalaLenta() const { return lapida->ralentizacion->transform().localScale().x; }
    // Only moves the character. The contact is noticed by the physics steps that the caller runs
    // next.
    void pisar() { yo->transform().setPosition(lapida->transform().position().xy()); }
    void apartarse() { yo->transform().setPosition(Vec2{-8, 0}); }

    puntuacionEscena* keeper = nullptr;
    gamePlaySoundController* sound = nullptr;
    Pull* pull = nullptr;
    GeneracionEnemigos* gen = nullptr;
    GameObject* yo = nullptr;
    ControladorLapida* lapida = nullptr;
};

TEST_F(ControladorLapidaTest, PoolMakesTheBarThenPlacingShowsItBelowTheGrave) {
    EXPECT_EQ(lapida->idLapida, 0);
    ASSERT_NE(lapida->barrala, nullptr);
    EXPECT_EQ(lapida->barrala->name(), "BarraLapida0");
    EXPECT_FALSE(lapida->barrala->activeSelf()) << "parked with its grave";
    // The countdown is drawn as a whole number from tiempomin up to, but not including, tiempomax.
    EXPECT_EQ(lapida->contador, std::floor(lapida->contador));
    EXPECT_GE(lapida->contador, lapida->tiempomin);
    EXPECT_LT(lapida->contador, lapida->tiempomax);

    ControladorLapida& l = colocar({3, 2, 0.1f});
    EXPECT_TRUE(l.barrala->activeSelf());
    const Vec3 barra = l.barrala->transform().position();
    EXPECT_NEAR(barra.x, 3, 1e-5f);
    // The bar hangs 0.6 below the grave: 2 - 0.6 = 1.4.
    EXPECT_NEAR(barra.y, 1.4f, 1e-5f);
    // The bar's width is the countdown divided by 20, so 10 seconds left gives a scale of 0.5. The
    // height does not follow the countdown.
    EXPECT_FLOAT_EQ(l.barra->transform().localScale().x, l.contador / 20);
    EXPECT_FLOAT_EQ(l.barra->transform().localScale().y, 0.5f);
    EXPECT_FLOAT_EQ(escalaLenta(), 1);
    EXPECT_EQ(RunStats::current().tombstonesPlaced, 1);
}

TEST_F(ControladorLapidaTest, AWaveReleasesEnemigosPlusOneZombiesAtTheSpawnCorners) {
    ControladorLapida& l = colocar();
    // A wave tries enemigos + 1 zombies: 0 gives one, 2 gives three, and -1 gives an empty wave
    // that must still start a new countdown.
    for (int enemigos : {0, 2, -1}) {
        SCOPED_TRACE(testing::Message() << "enemigos " << enemigos);
        // Clears the previous round's zombies, so that the size checked below is this wave's
        // alone.
        pull->quitarZombies();
        l.enemigos = enemigos;
        // Less than one frame of 1/60 s, so the wave comes out in the very next frame.
        l.contador = 0.01f;
        frames(1);
        EXPECT_EQ(static_cast<int>(pull->esqueUsados.size()), std::max(0, enemigos + 1));
        const Vec3 salida = l.pos->transform().position();
        for (ComportamientoEsqueleto* z : pull->esqueUsados) {
            const Vec3 p = z->transform().position();
            const float a = p.x - salida.x, b = p.y - salida.y;
            // Each zombie stands at pos or exactly one unit further along x, y or both, which
            // makes four possible corners.
            EXPECT_TRUE((a == 0 || a == 1) && (b == 0 || b == 1)) << a << ", " << b;
            // Compared as an angle difference, because the same heading can be written as 270 or
            // as -90.
            EXPECT_NEAR(mathf::deltaAngle(z->transform().rotation(), gen->getRotation(p)), 0, 1e-3f)
                << "faces the character";
        }
        EXPECT_EQ(l.contador, std::floor(l.contador)) << "a new whole countdown";
        EXPECT_GE(l.contador, l.tiempomin);
        EXPECT_LT(l.contador, l.tiempomax);
    }
}

TEST_F(ControladorLapidaTest, AtTheZombieCapTheSlowingAreaGrowsAndPlacingResetsIt) {
    ControladorLapida& l = colocar();
    // Three attempts against a cap of one: the first zombie is placed and the other two are
    // refused, which gives 1.1 * 1.1 = 1.21.
    pull->maxNumEsque = 1;
    l.enemigos = 2;
    l.contador = 0.01f;
    frames(1);
    EXPECT_EQ(pull->esqueUsados.size(), 1u);
    EXPECT_NEAR(escalaLenta(), 1.21f, 1e-5f) << "two refused zombies, 10 % each, compounding";
    // The single place is still taken, so all three attempts are refused this time and the area
    // grows by a further 1.1 cubed, or 1.331.
    l.contador = 0.01f;
    frames(1);
    EXPECT_NEAR(escalaLenta(), 1.21f * 1.331f, 1e-4f);
    // A grave left standing at the cap grows its area up to its bound, and no further.
    for (int i = 0; i < 40; ++i) {
        // Forty more waves mean 120 further refusals, far more growth than the bound lets through.
        l.contador = 0.01f;
        frames(1);
    }
    EXPECT_FLOAT_EQ(escalaLenta(), l.maxEscalaRalentizacion);

    // The only tombstone has to be dug out and back in the pool before it can be placed again.
    pisar();
    steps(2);
    ASSERT_TRUE(l.enLibres);
    apartarse();
    colocar({-2, 5, 0.1f});
    EXPECT_FLOAT_EQ(escalaLenta(), 1);
}

TEST_F(ControladorLapidaTest, AFrozenTombstoneStandsStill) {
    ControladorLapida& l = colocar();
    l.contador = 0.5f;
    frames(1);
    const float barra = l.barra->transform().localScale().x;
    l.TiempoACero();
    // Sixty frames are a full second, twice what was left on the countdown, so a clock still
    // running would have released a wave.
    frames(60);
    EXPECT_FLOAT_EQ(l.contador, 0.5f - kFrame);
    EXPECT_FLOAT_EQ(l.barra->transform().localScale().x, barra);
    EXPECT_TRUE(pull->esqueUsados.empty());
    l.Restaurar();
    // After the first frame 29 of the 30 frames in half a second remain. 31 leaves a little room
    // for rounding.
    frames(31);
    EXPECT_EQ(static_cast<int>(pull->esqueUsados.size()), l.enemigos + 1);
}

TEST_F(ControladorLapidaTest, TouchingDigsItOutForFivePointsButNotWhilePaused) {
    ControladorLapida& l = colocar();
    MenuPausa::isPaused = true;  // physics still steps here: only the flag is under test
    pisar();
    steps(10);
    EXPECT_FALSE(l.enLibres);
    EXPECT_EQ(keeper->puntos, 0);

    MenuPausa::isPaused = false;
    // The character has not moved since the pause, so the dig must also work from a contact that
    // began earlier, not just at the moment of entry.
    steps(1);
    EXPECT_TRUE(l.enLibres);
    EXPECT_FALSE(l.gameObject().activeSelf());
    EXPECT_FALSE(l.barrala->activeSelf());
    EXPECT_EQ(keeper->puntos, 5);
    EXPECT_EQ(RunStats::current().tombstonesDug, 1);
    EXPECT_TRUE(sound->audioSources[9]->isPlaying()) << "the digging sound";
    // Exactly one entry: a second one would let the pool hand out the same tombstone twice.
    EXPECT_EQ(std::count(pull->lapidasLibres.begin(), pull->lapidasLibres.end(), &l), 1);
    steps(5);
    EXPECT_EQ(keeper->puntos, 5) << "dug once";
}

TEST_F(ControladorLapidaTest, The3DTriggerDigsItOutWithoutTheSound) {
    ControladorLapida& l = colocar();
    // Without its 2D collider the tombstone can be reached only through the 3D trigger, which
    // gives the same points but plays nothing.
    l.getComponent<CircleCollider2D>()->setEnabled(false);
    pisar();
    steps(2);
    EXPECT_TRUE(l.enLibres);
    EXPECT_EQ(keeper->puntos, 5);
    EXPECT_FALSE(sound->audioSources[9]->isPlaying());
}

TEST_F(ControladorLapidaTest, AReusedTombstoneGoesOnWithTheCountdownItHadLeft) {
    ControladorLapida& l = colocar();
    l.contador = 3.2f;
    pisar();
    steps(1);
    ASSERT_TRUE(l.enLibres);
    apartarse();
    // Two seconds pass. A countdown that kept running in the pool would be down to 1.2.
    frames(120);  // time passes while it waits in the pool
    pull->quitarZombies();
    // Called directly instead of through colocar, whose extra frame would change the countdown
    // before it is compared and counted.
    ControladorLapida* otra = pull->sacarPullLapida({-3, -4, 0.1f});
    ASSERT_EQ(otra, &l);
    EXPECT_FLOAT_EQ(l.contador, 3.2f);
    int frame = 0;
    // The limit of 400 frames, over six seconds, ends the loop if no wave ever comes. The expected
    // count is about 192 frames, 3.2 s at 60 per second.
    while (pull->esqueUsados.empty() && frame < 400) {
        frames(1);
        ++frame;
    }
    EXPECT_NEAR(frame * kFrame, 3.2f, kFrame + 1e-4f);
}

TEST_F(ControladorLapidaTest, AnOldGraveGoesWhenTouchedButNotWhilePaused) {
    // Placed right on the character. The Ref tests false once the object is destroyed, so it can
    // still be asked after the grave has gone.
    Ref<GameObject> tumba = &engine.instantiate(content::tumbaViejaTemplate(), Vec3{-8, 0, 0}, 0);
    MenuPausa::isPaused = true;
    steps(5);
    EXPECT_TRUE(tumba);
    MenuPausa::isPaused = false;
    steps(2);
    EXPECT_FALSE(tumba);
}

}  // namespace
}  // namespace lapida::combat_test
