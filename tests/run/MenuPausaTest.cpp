// The pause in a small headless scene: the back key and the panel's controls, game time standing
// still, and sounds that continue where they stopped (and only those).
#include "content/CombatTemplates.h"
#include "enemies/ControladorLapida.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "support/CombatFixture.h"

namespace lapida::combat_test {
namespace {

// Builds a small Mapa1 around the pause panel and keeps pointers to the parts the tests drive. The
// pointers are filled by the scene's build callback, so they stay null until loadScene has had it
// run.
class MenuPausaTest : public CombatTest {
  protected:
    void SetUp() override {
        engine.addSystem(&input);
        engine.addScene("Mapa1", [this](Engine& e) {
            e.build([&] {
                perfil();
                aim = &palanca();
                sound = &sonidos();
                lienzo();
                // The one lapida in the pool is the one the game-time test takes out.
                pull = &pools(0, /*lapidas=*/1);
                yo = &personaje();
                menu = e.instantiate(content::panelPausaTemplate()).getComponent<MenuPausa>();
            });
        });
        engine.addScene("MainMenu", [](Engine& e) { e.createObject("Menu"); });
        engine.loadScene("Mapa1");
        frames(2);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use menu
        // without checking it.
        ASSERT_NE(menu, nullptr);
    }
    // One full press of the back key. The release needs its own frame so that the next call counts
    // as a new press; two frames pass in all.
    void atras() {
        Input::injectKey(Key::Escape, true);
        frames(1);
        Input::injectKey(Key::Escape, false);
        frames(1);
    }
    AudioSource& fuente(int i) { return *sound->audioSources[static_cast<std::size_t>(i)]; }
    GameObject& control(const char* name) {
        GameObject* o = engine.find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    InputSystem input{engine, InputSystem::Options{false}};
    FixedJoystick* aim = nullptr;
    gamePlaySoundController* sound = nullptr;
    Pull* pull = nullptr;
    GameObject* yo = nullptr;
    MenuPausa* menu = nullptr;
};

// isPaused is static, not part of the menu just built, so a value left by another test in the same
// process would show here.
TEST_F(MenuPausaTest, StartsRunningWithThePanelHidden) {
    EXPECT_FALSE(MenuPausa::isPaused);
    EXPECT_FALSE(menu->menuPausa->activeSelf());
    EXPECT_EQ(engine.timeScale(), 1);
}

// The app sent to the background (or the window losing focus) pauses the run; coming back
// resumes nothing by itself.
TEST_F(MenuPausaTest, GoingToTheBackgroundPausesAndNothingResumesOnReturn) {
    InputSystem::notifyFocusLost();
    EXPECT_TRUE(MenuPausa::isPaused);
    EXPECT_TRUE(menu->menuPausa->activeSelf());
    EXPECT_EQ(engine.timeScale(), 0);
    frames(30);
    EXPECT_TRUE(MenuPausa::isPaused);
    // If losing focus toggled the pause instead of setting it, this call would resume the run.
    InputSystem::notifyFocusLost();  // a second loss while paused changes nothing
    EXPECT_TRUE(MenuPausa::isPaused);
}

TEST_F(MenuPausaTest, BackKeyTwicePausesAndResumesSoundsWhereTheyStopped) {
    // The horde and the background as the world freeze leaves them (paused), one effect playing,
    // another never started.
    fuente(0).play();
    fuente(1).play();
    sound->pause();  // the world freeze: sources 0, 1 and 4
    // Started after the freeze, so it is the one source playing when the menu pauses.
    fuente(7).play();
    frames(30);
    const float antes0 = fuente(0).time();
    const float antes7 = fuente(7).time();
    // Far enough in that a sound restarted from zero on resuming can't be mistaken for one that
    // continued.
    ASSERT_GT(antes7, 0.4f);

    atras();
    EXPECT_TRUE(MenuPausa::isPaused);
    EXPECT_EQ(engine.timeScale(), 0);
    EXPECT_TRUE(menu->menuPausa->activeSelf());
    EXPECT_TRUE(fuente(7).isPaused());
    const float enPausa7 = fuente(7).time();
    // atras runs two frames, yet the sound may gain only one: the pause takes hold within the
    // call. Resuming is checked the same way below.
    EXPECT_NEAR(enPausa7, antes7 + kFrame, 1e-3f);
    const double tiempoJuego = engine.time();
    frames(60);
    EXPECT_EQ(engine.time(), tiempoJuego) << "game time stands still";
    EXPECT_FLOAT_EQ(fuente(7).time(), enPausa7);

    atras();
    EXPECT_FALSE(MenuPausa::isPaused);
    EXPECT_EQ(engine.timeScale(), 1);
    EXPECT_FALSE(menu->menuPausa->activeSelf());
    EXPECT_TRUE(fuente(7).isPlaying()) << "resumed";
    EXPECT_NEAR(fuente(7).time(), enPausa7 + kFrame, 1e-3f) << "from where it stopped";
    EXPECT_TRUE(fuente(0).isPaused()) << "the freeze's pause is not the menu's to undo";
    EXPECT_FLOAT_EQ(fuente(0).time(), antes0);
    EXPECT_FALSE(fuente(2).isPlaying()) << "no other sound starts";
    // Pausing and resuming together count as one pause.
    EXPECT_EQ(RunStats::current().pauses, 1);
}

TEST_F(MenuPausaTest, WhilePausedNothingOnGameTimeMoves) {
    auto* arma = yo->getComponent<disparo>();
    ControladorLapida* l = pull->sacarPullLapida({4, 4, 0.1f});
    frames(1);
    // The stick is held and the pause clicked with no frame between, so no shot can be fired
    // before the counts are taken.
    aim->setOverride(Vec2{1, 0});
    control("BotonPausa").getComponent<Button>()->click();
    EXPECT_TRUE(MenuPausa::isPaused);
    const float tiempo = arma->tiempo;
    const float contador = l->contador;
    frames(120);
    EXPECT_EQ(RunStats::current().shots, 0);
    EXPECT_FLOAT_EQ(arma->tiempo, tiempo);
    EXPECT_FLOAT_EQ(l->contador, contador);
    // Digging needs the physics, which stands too.
    yo->transform().setPosition(Vec2{4, 4});
    frames(30);
    EXPECT_FALSE(l->enLibres);

    control("BotonContinuar").getComponent<Button>()->click();
    EXPECT_FALSE(MenuPausa::isPaused);
    // The same stick and position now give shots and a dug lapida within 30 frames, which shows
    // that the pause was what held them back before.
    frames(30);
    EXPECT_GT(RunStats::current().shots, 0);
    EXPECT_TRUE(l->enLibres);
}

TEST_F(MenuPausaTest, ExitAsksFirstThenLeavesForTheMainMenuUnpaused) {
    fuente(7).play();
    menu->pausar();
    control("BotonSalir").getComponent<Button>()->click();
    EXPECT_TRUE(MenuPausa::isPaused) << "leaving loses the run: it is asked first";
    GameObject& confirmar = control("ConfirmarSalir");
    EXPECT_TRUE(confirmar.activeSelf());
    control("BotonSalirNo").getComponent<Button>()->click();
    EXPECT_FALSE(confirmar.activeSelf());
    EXPECT_TRUE(MenuPausa::isPaused);
    // Asks again after the No, so the refusal must leave the exit usable.
    control("BotonSalir").getComponent<Button>()->click();
    control("BotonSalirSi").getComponent<Button>()->click();
    EXPECT_FALSE(MenuPausa::isPaused);
    // Checked before the next frame: the click itself must restore the time scale, which belongs
    // to the engine and not to the scene being left.
    EXPECT_EQ(engine.timeScale(), 1);
    EXPECT_FALSE(fuente(7).isPlaying());
    // A paused source also reports that it isn't playing, so both checks are needed to tell
    // stopped from paused.
    EXPECT_FALSE(fuente(7).isPaused()) << "the run's sounds are stopped, not left waiting";
    frames(1);
    EXPECT_EQ(engine.activeScene().name, "MainMenu");
    EXPECT_EQ(Log::errorCount(), 0);
}

}  // namespace
}  // namespace lapida::combat_test
