// The menu's rewarded ads and the daily reward: the unit for each ad, what the button shows,
// what a reward pays, the retry pause while loads fail, and the world standing still behind an
// ad.
#include "ads/AdsController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/BotonAnuncios.h"
#include "ads/DailyRewardController.h"
#include "menus/MainMenuController.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MainThread.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using services::MobileAds;

// What the online services do in the game: the ads stand-in steps on real time every frame.
class AdsTicker : public EngineSystem {
  public:
    explicit AdsTicker(Engine& e) : engine_(e) {}
    // Unscaled time, because game time stands still behind an ad and a countdown on it would never
    // end.
    void frameStart() override { MobileAds::tick(engine_.unscaledDeltaTime()); }

  private:
    Engine& engine_;
};

class AdsControllerTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        setMainThread();
        MobileAds::reset();
        // Settings are shared by the whole process, so values left by an earlier test could make
        // loads fail or change the countdown here.
        for (const char* k : {"ads.failLoad", "ads.failShow", "ads.countdownSeconds", "ads.autoClose"})
            Settings::shared().deleteKey(k);
        GameFixture::SetUp();
        engine.addSystem(&ticker);
        // The callback captures this fixture, which is why TearDown has to remove it before the
        // fixture goes away.
        listener = Log::addListener([this](const std::string& m, const std::string&, LogKind) { log.push_back(m); });
        // The hook captures nothing, so its counter lives in a static function and is set back to
        // zero for each test.
        DatosJugador::saveHook = [](DatosJugador&) { ++guardados(); };
        guardados() = 0;
        GameObject& o = engine.createObject("AdsController");
        ads = &o.addComponent<AdsController>();
        GameObject& b = engine.createObject("BotonAnuncios");
        boton = &b.addComponent<BotonAnuncios>();
        moneda = &engine.createObject("Moneda");
        duplicador = &engine.createObject("Duplicador");
        boton->imagenMoneda = moneda;
        boton->imagenDuplicador = duplicador;
        boton->textoRecompensa = &engine.createObject("Cantidad").addComponent<Text>();
        // One frame lets the new components start before a test uses them.
        frames(1);
    }
    void TearDown() override {
        Log::removeListener(listener);
        DatosJugador::saveHook = nullptr;
        // The ticker is a member of this fixture, so the engine must let go of it before it is
        // destroyed.
        engine.removeSystem(&ticker);
        MobileAds::reset();
        Settings::shared().deleteKey("ads.failLoad");
        GameFixture::TearDown();
    }
    // Loads the next ad, shows it and lets it play out and pay.
    void verUnAnuncio() {
        // Leaves the reward paid and the next ad requested. An ASSERT that fails in here ends only
        // this helper, not the test that called it.
        ads->RequestRewardedAd();
        // A load takes half a second, so one second is enough.
        seconds(1);
        ASSERT_TRUE(ads->rewarded && ads->rewarded->isLoaded());
        boton->verAnuncio();
        // One second beyond the countdown leaves time for the ad to close and the reward to be
        // paid.
        seconds(MobileAds::catalog().countdownSeconds + 1);
    }
    // Counts whole lines that match exactly; a line that merely contains the text is not counted.
    int vecesEnLog(const std::string& linea) const { return static_cast<int>(std::count(log.begin(), log.end(), linea)); }
    std::string cantidad() const { return boton->textoRecompensa->text(); }
    static int& guardados() {
        static int g = 0;
        return g;
    }

    AdsTicker ticker{engine};
    AdsController* ads = nullptr;
    BotonAnuncios* boton = nullptr;
    GameObject* moneda = nullptr;
    GameObject* duplicador = nullptr;
    int listener = 0;
    std::vector<std::string> log;
};

TEST_F(AdsControllerTest, UnitAndButtonFollowTheAdsWatched) {
    struct Caso {
        int vistos;
        const char* unidad;
        bool moneda;
        int cantidad;
    };
    // The first five rows are the sequence of offers. 17 and -1 lie outside it on either side, and
    // both must show the last offer.
    for (const Caso& c : {Caso{0, "lapida-rewarded-1", true, 100}, Caso{1, "lapida-rewarded-2", false, 100},
                          Caso{2, "lapida-rewarded-3", true, 250}, Caso{3, "lapida-rewarded-4", false, 200},
                          Caso{4, "lapida-rewarded-final", false, 300}, Caso{17, "lapida-rewarded-final", false, 300},
                          Caso{-1, "lapida-rewarded-final", false, 300}}) {
        // For a negative count only the button is checked, not the unit.
        if (c.vistos >= 0) {
            EXPECT_EQ(ads->unidadPara(c.vistos), c.unidad) << c.vistos;
        }
        boton->changeReward(c.vistos);
        EXPECT_EQ(moneda->activeSelf(), c.moneda) << c.vistos;
        // The two icons exclude each other: one shows exactly when the other is hidden.
        EXPECT_EQ(duplicador->activeSelf(), !c.moneda) << c.vistos;
        EXPECT_EQ(cantidad(), std::to_string(c.cantidad)) << c.vistos;
    }
}

TEST_F(AdsControllerTest, TheShippedUnitsPayWhatTheButtonShows) {
    // The catalog of the game's assets, not a test one: the player is paid what the button said.
    for (int vistos = 0; vistos <= 4; ++vistos) {
        const services::AdUnit* u = MobileAds::catalog().find(ads->unidadPara(vistos));
        ASSERT_NE(u, nullptr) << ads->unidadPara(vistos);
        // Ads 0 and 2 pay coins; 1, 3 and 4 pay the multiplier.
        EXPECT_EQ(u->rewardType, vistos == 0 || vistos == 2 ? "Monedas" : "Duplicador") << vistos;
        // The catalog holds the amount as a fraction, so it goes through the same rounding as a
        // real payment before it is compared with the button's number.
        EXPECT_EQ(AdsController::cantidadEntera(u->amount), boton->cantidades[vistos]) << vistos;
    }
}

TEST_F(AdsControllerTest, FirstAdPaysCoinsThenTheButtonAndUnitMoveOn) {
    // Puts the button on the first offer, so the coin icon below is a known starting point.
    boton->changeReward(ads->numberadsSeen);
    EXPECT_TRUE(moneda->activeSelf());
    verUnAnuncio();
    EXPECT_EQ(dj->monedas, 100);
    EXPECT_EQ(ads->numberadsSeen, 1);
    // The first and second offers both show 100, so the icon is what proves that the button moved
    // on.
    EXPECT_TRUE(duplicador->activeSelf());
    EXPECT_EQ(cantidad(), "100");
    ASSERT_TRUE(ads->rewarded);
    EXPECT_EQ(ads->rewarded->adUnitId(), "lapida-rewarded-2") << "the next ad loads for the new count";
    // A lower bound, since further saves do no harm; the count and the coins need one each.
    EXPECT_GE(guardados(), 2) << "the count and the coins are saved";
    EXPECT_EQ(vecesEnLog("Anuncio se cerro"), 1);
}

TEST_F(AdsControllerTest, RewardAmountsAndTypes) {
    struct Caso {
        const char* tipo;
        double cantidad;
        int monedas, grado, multiplicador;
    };
    services::RewardedAd anuncio("lapida-rewarded-1");
    // Starting from grade 1 and multiplier 2, a "Duplicador" of 3 gives grade 2 and 2 + 3 = 5.
    // Coins round halves to the even number: 2.5 pays 2 and 3.5 pays 4. "Bonus" is an unknown type
    // and pays nothing.
    for (const Caso& c : {Caso{"Duplicador", 3, 0, 2, 5}, Caso{"Monedas", 2.5, 2, 1, 2}, Caso{"Monedas", 3.5, 4, 1, 2},
                          Caso{"Bonus", 100, 0, 1, 2}}) {
        // The profile is reset for each case, so the expected values are absolute and do not
        // depend on the row order.
        dj->monedas = 0;
        dj->gradoMultiplicador = 1;
        dj->cantidadMultiplicador = 2;
        // The count is not reset between cases, so it is read again and only its increase is
        // checked.
        int vistos = ads->numberadsSeen;
        ads->HandleUserEarnedReward(anuncio, services::Reward{c.tipo, c.cantidad});
        seconds(0.5f);
        EXPECT_EQ(dj->monedas, c.monedas) << c.tipo << " " << c.cantidad;
        EXPECT_EQ(dj->gradoMultiplicador, c.grado) << c.tipo;
        EXPECT_EQ(dj->cantidadMultiplicador, c.multiplicador) << c.tipo;
        EXPECT_EQ(ads->numberadsSeen, vistos + 1) << "counted even for an unknown type";
    }
    // One of the four cases has an unknown type, so exactly one complaint is expected.
    EXPECT_EQ(vecesEnLog("la recompensa no existe"), 1);
    // Halves go to the even number below zero as well: -2.5 becomes -2, not -3.
    EXPECT_EQ(AdsController::cantidadEntera(-2.5), -2);
    EXPECT_EQ(AdsController::cantidadEntera(0.49), 0);
}

TEST_F(AdsControllerTest, TheMenuAnnouncesTheRewardAndItsMultiplierLabelFollows) {
    GameObject& o = engine.createObject("Controller");
    auto& menu = o.addComponent<MainMenuController>();
    menu.duplicadorText = &engine.createObject("TextoDuplicador").addComponent<Text>();
    menu.panelInformativo = &engine.createObject("PanelInformativo");
    menu.panelInformativoMoneda = &engine.createObject("Moneda");
    menu.panelInformativoDuplicador = &engine.createObject("Duplicador");
    menu.textoCantidad = &engine.createObject("TextoCantidad").addComponent<Text>();
    // Hidden beforehand, so finding it active later proves that the reward opened it.
    menu.panelInformativo->setActive(false);
    frames(1);
    dj->cantidadMultiplicador = 2;
    services::RewardedAd anuncio("lapida-rewarded-2");
    ads->HandleUserEarnedReward(anuncio, services::Reward{"Duplicador", 3});
    seconds(0.5f);
    // The label shows the new total, 2 + 3 = 5, while the panel further down shows just the 3 that
    // was won.
    EXPECT_EQ(menu.duplicadorText->text(), "5");
    EXPECT_TRUE(menu.panelInformativo->activeSelf());
    EXPECT_TRUE(menu.panelInformativoDuplicador->activeSelf());
    EXPECT_FALSE(menu.panelInformativoMoneda->activeSelf());
    EXPECT_EQ(menu.textoCantidad->text(), "3");

    auto& diaria = engine.createObject("Diaria").addComponent<DailyRewardController>();
    // The panel is still open from the ad. The daily reward has to switch its icon and amount at
    // once, as no frame runs before the checks.
    diaria.getDailyReward();
    EXPECT_TRUE(menu.panelInformativoMoneda->activeSelf());
    EXPECT_EQ(menu.textoCantidad->text(), "350");
}

TEST_F(AdsControllerTest, WithoutAButtonTheRewardIsStillPaid) {
    engine.destroy(&boton->gameObject());
    // A frame passes so that the button is really gone before the reward arrives.
    frames(1);
    services::RewardedAd anuncio("lapida-rewarded-1");
    ads->HandleUserEarnedReward(anuncio, services::Reward{"Monedas", 40});
    seconds(0.5f);
    EXPECT_EQ(dj->monedas, 40);
    // The missing button is logged once, and the coins above are paid all the same.
    EXPECT_EQ(vecesEnLog("boton anuncios no existe"), 1);
}

TEST_F(AdsControllerTest, FailedLoadsWaitLongerEachTimeNeverATightLoop) {
    // Makes the simulated ads fail to load until the key is deleted.
    Settings::shared().setInt("ads.failLoad", 1);
    ads->RequestRewardedAd();
    seconds(10);
    // Loads take 0.5 s: asking again at once would have failed about 20 times by now.
    int fallos = vecesEnLog("Anuncio no se pudo cargar");
    // A range and not an exact number: at least 3 shows that it keeps trying, at most 5 that the
    // pauses grow.
    EXPECT_GE(fallos, 3);
    EXPECT_LE(fallos, 5);
    // Pressing the button only asks again; it shows nothing and pays nothing.
    for (int i = 0; i < 5; ++i) boton->verAnuncio();
    seconds(150);
    EXPECT_DOUBLE_EQ(ads->reintentos().nextCeiling(), 60.0) << "the pause stops growing at a minute";
    // Allows one extra failure for each of the five presses and eight for the retries during the
    // 150 seconds.
    EXPECT_LE(vecesEnLog("Anuncio no se pudo cargar"), fallos + 5 + 8);
    EXPECT_FALSE(MobileAds::showing());
    EXPECT_EQ(dj->monedas, 0);

    // Back online: the next try loads, and a later failure starts from a second again.
    Settings::shared().deleteKey("ads.failLoad");
    // The longest pause is 60 seconds and a load takes 0.5, so a retry must have succeeded within
    // 61.
    seconds(61);
    ASSERT_TRUE(ads->rewarded && ads->rewarded->isLoaded());
    // A successful load clears the failure count, which is what sends the next pause back to its
    // start.
    EXPECT_EQ(ads->reintentos().failures(), 0);
}

TEST_F(AdsControllerTest, TheWorldStandsStillWhileAnAdShows) {
    // Measures the world from inside: fixed steps taken, and game time as components receive it.
    struct Reloj : Component {
        int pasosFijos = 0;
        double tiempo = 0;
        void fixedUpdate() override { ++pasosFijos; }
        void update() override { tiempo += Time::deltaTime(); }
    };
    Reloj& reloj = engine.createObject("Mundo").addComponent<Reloj>();
    ads->RequestRewardedAd();
    seconds(1);
    boton->verAnuncio();
    // The ad needs a frame to come up; the readings are taken after it, so steps from before do
    // not count.
    frames(1);
    ASSERT_TRUE(MobileAds::showing());
    const int pasos = reloj.pasosFijos;
    const double tiempo = reloj.tiempo, juego = engine.time();
    // Stops a second short of the end, so the ad is still up when the standstill is checked.
    seconds(MobileAds::catalog().countdownSeconds - 1);
    ASSERT_TRUE(MobileAds::showing());
    EXPECT_EQ(reloj.pasosFijos, pasos);
    // Compared as equal, not merely close: game time may not creep forward at all behind the ad.
    EXPECT_DOUBLE_EQ(reloj.tiempo, tiempo);
    EXPECT_DOUBLE_EQ(engine.time(), juego);
    EXPECT_EQ(dj->monedas, 0);
    seconds(2);  // the countdown ends; with no one to close it the ad closes itself
    ASSERT_FALSE(MobileAds::showing());
    seconds(1);
    // Loose bounds on purpose: they show that steps and time run again, not at what exact rate.
    EXPECT_GT(reloj.pasosFijos, pasos + 40);
    EXPECT_GT(engine.time(), juego + 0.9);
    EXPECT_EQ(dj->monedas, 100) << "paid once the world goes on";
}

class DailyRewardTest : public testing::GameFixture {
  protected:
    // No frame runs in here, so a test can still change the profile before the components start.
    void SetUp() override {
        GameFixture::SetUp();
        // Copies the flag at the moment of saving. This tells a flag set before the save from one
        // set only afterwards, which would be lost on the next launch.
        DatosJugador::saveHook = [](DatosJugador& d) { ultimoGuardado() = d.recompensaDiaria; };
        GameObject& o = engine.createObject("Diaria");
        diaria = &o.addComponent<DailyRewardController>();
        refresco = &o.addComponent<RefrescoDiario>();
        refresco->boton = &engine.createObject("Boton").addComponent<Button>();
        texto = &engine.createObject("Manana");
        refresco->texto = texto;
    }
    void TearDown() override {
        DatosJugador::saveHook = nullptr;
        GameFixture::TearDown();
    }
    static bool& ultimoGuardado() {
        static bool b = false;
        return b;
    }
    DailyRewardController* diaria = nullptr;
    RefrescoDiario* refresco = nullptr;
    GameObject* texto = nullptr;
};

TEST_F(DailyRewardTest, ClaimedTwicePaysOnce) {
    frames(1);
    EXPECT_TRUE(refresco->boton->interactable);
    EXPECT_FALSE(texto->activeSelf());
    diaria->getDailyReward();
    diaria->getDailyReward();
    // One payment of 350; a second claim that paid would make it 700.
    EXPECT_EQ(dj->monedas, 350);
    EXPECT_TRUE(dj->recompensaDiaria);
    EXPECT_TRUE(ultimoGuardado()) << "the flag is saved with the coins";
    // No frame has run since the claim, so the button and the text must be refreshed by the claim
    // itself.
    EXPECT_FALSE(refresco->boton->interactable);
    EXPECT_TRUE(texto->activeSelf());
}

TEST_F(DailyRewardTest, AClaimedFlagDisablesTheButtonAtStart) {
    // Set before the first frame, as if the profile had been loaded with today's reward already
    // taken.
    dj->recompensaDiaria = true;
    frames(1);
    EXPECT_FALSE(refresco->boton->interactable);
    EXPECT_TRUE(texto->activeSelf());
}

}  // namespace
}  // namespace lapida
