// The start-up's count of completions: the menu loads exactly once, when the count reaches the
// number the login set, whatever order the tasks finish in.
#include <gtest/gtest.h>

#include "online/BackendController.h"
#include "online/InicioSesion.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida {
namespace {

class BackendControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        engine.addScene("Inicio", [](Engine&) {});
        engine.addScene("MainMenu", [](Engine&) {});
        engine.loadScene("Inicio");
        engine.runFrame(0);
        dj = &engine.createObject("DatosJugador").addComponent<DatosJugador>();
        // The profile has to survive the switch from "Inicio" to "MainMenu".
        engine.dontDestroyOnLoad(&dj->gameObject());
        bc = &engine.createObject("BackendController").addComponent<BackendController>();
        bc->esperaMaxima = 1e9;
        engine.runFrame(1.0f / 60.0f);  // no backend: the controller only waits
    }
    void TearDown() override {
        Settings::shared().deleteAll();
        Log::setConsoleEnabled(true);
    }
    // Runs all the frames even if the menu is already there, so a second load would have time to
    // show.
    bool menuTras(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame(1.0f / 60.0f);
        return engine.activeScene().name == "MainMenu";
    }
    Engine engine{4};
    DatosJugador* dj = nullptr;
    BackendController* bc = nullptr;
};

TEST_F(BackendControllerTest, ANewAccountWaitsForFiveEvenWhenTheTableCameFirst) {
    ObtencionDatosTienda::NewTaskDone.invoke();  // the table before the login
    services::LoginResult nueva{"ABCDEFGHIJKLMNOP", "t", true};
    bc->OnLoginAndroidAnonymousSuccess(nueva);
    // One for the table that came early and one for the login itself.
    EXPECT_EQ(bc->actualTasks, 2) << "the reset counted while numTask was still 4";
    EXPECT_EQ(bc->numTask, 5);
    // Brings the count to 4, which was the number before the login raised it to 5, so the menu
    // must still wait.
    for (int i = 0; i < 2; ++i) DatosJugador::NewTaskDone.invoke();
    EXPECT_FALSE(bc->cargandoMenu());
    DatosJugador::NewTaskDone.invoke();
    EXPECT_TRUE(bc->cargandoMenu());
    EXPECT_TRUE(menuTras(10));
}

TEST_F(BackendControllerTest, AnExistingAccountLoadsTheMenuOnceOnTheFourth) {
    int cargas = 0;
    // The comparison adds 1 for the menu and 0 for other scenes.
    engine.sceneLoaded.subscribe(this, [&](const SceneInfo& s) { cargas += s.name == "MainMenu"; });
    bc->numTask = BackendController::numTaskLogin;
    for (int i = 0; i < 3; ++i) DatosJugador::NewTaskDone.invoke();
    EXPECT_FALSE(bc->cargandoMenu());
    // The store's event and the profile's feed the same count: three of one and one of the other
    // make four.
    ObtencionDatosTienda::NewTaskDone.invoke();
    EXPECT_TRUE(menuTras(10));
    EXPECT_EQ(cargas, 1);
    // The handler refers to the local `cargas`, so it must be gone before the test returns.
    engine.sceneLoaded.unsubscribe(this);
}

TEST(InicioSesion, TheLinkKeyWithAnyValueSelectsTheGoogleLogin) {
    Settings::shared().deleteAll();
    EXPECT_FALSE(online::vinculadaAGoogle());
    Settings::shared().setString("LINKEDTOGOOGLE", "");
    EXPECT_TRUE(online::vinculadaAGoogle());
    Settings::shared().deleteAll();
}

}  // namespace
}  // namespace lapida
