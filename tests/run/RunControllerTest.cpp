/*
 * Plays a run through its deaths: the first freezes the game and offers a revive for coins or a
 * rewarded ad, the second ends in the GameOver scene. The fixture builds the pool, spawner,
 * sticks, panel and controller, and takes the character's health from the controller. Tests kill
 * the character by zeroing that health and stepping a frame, then check what was stopped, restored
 * or cleared. Ad time and game frames advance together, so waits for ads are counted in steps.
 */
#include "run/ControladorNivel1.h"

#include "run/Pull.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "pickups/puntuacionEscena.h"
#include "platform/services/MobileAds.h"
#include "player/CharacController.h"
#include "player/Movimiento_personaje.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using services::MobileAds;

class RunControllerTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        services::AdCatalog catalog;
        // At 60 steps a second the load of 0.05 s takes about 3 steps and the countdown of 0.2 s
        // about 12; the step counts in the advertisement test must stay above these.
        catalog.countdownSeconds = 0.2;
        catalog.loadSeconds = 0.05;
        catalog.units["revive"] = {"revive", "Vida", 1};
        catalog.units["coins"] = {"coins", "Monedas", 100};
        MobileAds::setCatalog(catalog);
        engine.addScene("GameOver", [](Engine&) {});
        engine.build([&] {
            engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
            auto& p = engine.createObject("Pull").addComponent<Pull>();
            p.esqueleto = {"Esqueleto", [](GameObject& z) { z.addComponent<ComportamientoEsqueleto>(); }};
            p.rangeEnemy = {"Range", [](GameObject& z) { z.addComponent<ComportamientoRange>(); }};
            p.lapida = {"Lapida", [](GameObject& z) { z.addComponent<ControladorLapida>(); }};
            p.maxNumRange = 5;
            pull = &p;
            auto& gen = engine.createObject("GeneradorEnemigos").addComponent<GeneracionEnemigos>();
            // With the spawner making nothing, the enemies in use are just those a test takes
            // itself.
            gen.generateEnemy = gen.generateRange = gen.generateLapida = false;
            gen.pull = &p;
            spawner = &gen;
            movStick = &engine.createObject("Mov");
            aimStick = &engine.createObject("Aim");
            panel = &engine.createObject("Panel");
            panel->setActive(false);
            auto& c = engine.createObject("Controlador").addComponent<ControladorNivel1>();
            c.personaje = {"Personaje", [](GameObject& o) {
                               o.setTag("Player");
                               o.addComponent<Movimiento_personaje>();
                               o.addComponent<CharacController>();
                           }};
            c.joystickMov = movStick;
            c.joystickDisp = aimStick;
            c.panel = panel;
            c.adUnitIdBonificadoVidaExtra = "revive";
            ctl = &c;
        });
        step(2);
        health = ctl->chacControll;
        // A fatal failure here keeps the test body from running, where die() would write through a
        // null pointer.
        ASSERT_NE(health, nullptr);
    }
    void TearDown() override {
        // The ad service is reached through static calls, so its catalog is cleared here and does
        // not carry over into the next test.
        MobileAds::reset();
        GameFixture::TearDown();
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            // Ads move first, so the frame of the same step already sees what the tick brought.
            MobileAds::tick(1.0 / 60.0);
            frames(1);
        }
    }
    void die() {
        health->health = 0;
        step(1);
    }
    ControladorNivel1* ctl = nullptr;
    Pull* pull = nullptr;
    GeneracionEnemigos* spawner = nullptr;
    GameObject *movStick = nullptr, *aimStick = nullptr, *panel = nullptr;
    CharacController* health = nullptr;
};

TEST_F(RunControllerTest, TheCharacterIsMadeFirstAndKnowsItsController) {
    ASSERT_NE(ControladorNivel1::pers, nullptr);
    EXPECT_EQ(ControladorNivel1::pers->name(), "Personaje(Clone)");
    EXPECT_EQ(health->controladorNivel, ctl);
    EXPECT_EQ(ctl->mov->joystickMovObj, movStick);
}

TEST_F(RunControllerTest, FirstDeathFreezesAndOffersTheReviveSecondEndsTheRun) {
    // One enemy and one tombstone are put in use because the revive treats them differently: it
    // clears the first and leaves the second.
    auto* z = pull->sacarPullEsque({}, 0);
    auto* l = pull->sacarPullLapida({});
    die();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(movStick->activeSelf());
    EXPECT_FALSE(aimStick->activeSelf());
    EXPECT_FALSE(ctl->mov->activo);
    EXPECT_FALSE(spawner->reloj);
    EXPECT_FALSE(l->encendido);
    (void)z;
    // Health is still zero during these frames, so the flag must hold to keep the same death from
    // being reported again.
    step(5);
    EXPECT_TRUE(health->llamado) << "the death is handed over once while the panel shows";

    // Coins equal to the price are not enough; one more is.
    dj->monedas = 750;
    ctl->comprarVida();
    EXPECT_TRUE(panel->activeSelf());
    dj->monedas = 751;
    ctl->comprarVida();
    // The price of 750 is taken off: 751 - 750 = 1.
    EXPECT_EQ(dj->monedas, 1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(movStick->activeSelf());
    EXPECT_TRUE(ctl->mov->activo);
    EXPECT_TRUE(pull->esqueUsados.empty()) << "the revive clears the enemies";
    EXPECT_EQ(pull->lapidasUsadas.size(), 1u) << "tombstones stay";
    EXPECT_TRUE(l->encendido);
    EXPECT_TRUE(spawner->reloj);
    // The flag must be cleared, or the second death below would go unnoticed.
    EXPECT_FALSE(health->llamado);
    EXPECT_EQ(health->health, health->maximo);

    // Taken while the panel is alive. The scene change destroys it, so the raw pointer may not be
    // used afterwards, whereas the Ref then tests false.
    Ref<GameObject> panelRef(panel);
    die();  // the run ends in that frame: no panel, the end scene
    EXPECT_EQ(engine.activeScene().name, "GameOver");
    EXPECT_FALSE(panelRef) << "the run's scene is gone";
}

TEST_F(RunControllerTest, ReviveByAdvertisementHappensWhenTheRewardArrives) {
    step(10);  // the ad loads
    die();
    ctl->ShowRewardedAd();
    EXPECT_FALSE(ctl->vidaExtra) << "used up as soon as the ad is shown";
    EXPECT_TRUE(panel->activeSelf());
    // Thirty steps are half a second, well past the countdown. The offer was spent at showing, but
    // the panel stays until the reward comes.
    step(30);
    EXPECT_FALSE(panel->activeSelf()) << "revived when the reward came";
    EXPECT_FALSE(health->llamado);
}

TEST_F(RunControllerTest, RewardOfAnotherTypeChangesNothing) {
    die();
    services::RewardedAd ad("coins");
    // The handler is called directly with a type other than the revive unit's, so the panel must
    // stay and the offer must remain unspent.
    ctl->HandleUserEarnedReward(ad, services::Reward{"Monedas", 100});
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(ctl->vidaExtra);
}

}  // namespace
}  // namespace lapida
