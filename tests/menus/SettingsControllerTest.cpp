// The settings panel against a real server: the name rule and the reasons a name is refused,
// the volume's silent low end, linking and unlinking Google (which clears the settings).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/menu/MenuPages.h"
#include "localization/LocalizedText.h"
#include "menus/SettingsController.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/BackendClient.h"
#include "platform/services/GoogleSignIn.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"

namespace lapida {
namespace {

// Holds a real server, an engine and a logged-in client, with the settings panel working against
// them. Members are destroyed in reverse order, so the client goes before the engine and the
// server goes last.
class SettingsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        Settings::shared().deleteAll();
        cliente = std::make_unique<services::BackendClient>("http://127.0.0.1:" +
                                                            std::to_string(srv.port()));
        cliente->setTitleId("LAPIDA");
        bool listo = false;
        cliente->loginWithDevice(
            server::hexEncode(server::randomBytes(16)), server::hexEncode(server::randomBytes(32)),
            true, [&](const services::LoginResult&) { listo = true; },
            [&](const services::BackendError&) { listo = true; });
        // Both callbacks set `listo`, so a failed login ends the wait too. The next line tells
        // success from failure.
        ASSERT_TRUE(hasta([&] { return listo; }));
        ASSERT_TRUE(cliente->loggedIn());
        dj = &engine.createObject("DatosJugador").addComponent<DatosJugador>();
        dj->username = "ANTES";
        panel = &engine.createObject("PanelAjustes");
        // Kept inactive while it is built, so that the controller has its backend before the panel
        // is first shown.
        panel->setActive(false);
        content::buildSettingsPanel(engine, *panel);
        sc = panel->getComponent<SettingsController>();
        // A plain pointer: `cliente` keeps the ownership and has to outlive the panel's use of it.
        sc->backend = cliente.get();
        panel->setActive(true);
        frame();
    }
    void TearDown() override {
        Settings::shared().deleteAll();
        // The sign-in instance is static and would carry its account name and address into later
        // tests.
        services::GoogleSignIn::reset();
        Log::setConsoleEnabled(true);
    }
    void frame() {
        engine.runFrame(1.0f / 60.0f);
        // The short pause lets answers from the server's threads arrive between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    template <class P>
    bool hasta(P pred) {
        return test::framesUntil(engine, pred, 15);
    }
    // Looks among inactive objects as well, because the panel shows and hides many of its parts.
    // The name must exist.
    GameObject& obj(const char* name) { return *engine.findIncludingInactive(name); }
    InputField& campo() { return *obj("CampoNombre").getComponent<InputField>(); }
    // Gives the text's key and not the translated words, so no language file is needed. A hidden
    // reason counts as "".
    std::string motivo() {
        GameObject& m = obj("MotivoNombre");
        return m.activeSelf() ? m.getComponent<LocalizedText>()->key : "";
    }
    void enviar(const std::string& nombre) {
        campo().setText(nombre);
        obj("BotonCambiarNombre").getComponent<Button>()->click();
    }

    server::test::TestServer srv{[](server::ServerSettings& s) { s.devSignIn = true; }};
    Engine engine{2};
    std::unique_ptr<services::BackendClient> cliente;
    DatosJugador* dj = nullptr;
    GameObject* panel = nullptr;
    SettingsController* sc = nullptr;
};

TEST(SettingsPanelNameRule, CountsUtf16UnitsAndSpaces) {
    struct Case {
        const char* text;
        int units;
    };
    // "ñá" is four bytes in UTF-8 but two units. The last case is two letters and a character
    // outside the basic plane, which takes a surrogate pair: 2 + 2 = 4.
    for (Case c :
         {Case{"", 0}, Case{"ab", 2}, Case{"a b", 3}, Case{"ñá", 2}, Case{"Jo\xF0\x9F\x98\x80", 4}})
        EXPECT_EQ(SettingsController::unidadesUtf16(c.text), c.units) << c.text;
}

TEST_F(SettingsPanelTest, TheSendButtonNeedsThreeCharactersAndAShortNameSaysWhy) {
    GameObject& boton = obj("BotonCambiarNombre");
    campo().setText("ab");
    EXPECT_FALSE(boton.activeSelf());
    // The reason appears from typing alone: nothing has been sent.
    EXPECT_EQ(motivo(), "SETTINGS_NAME_SHORT");
    campo().setText("abc");
    EXPECT_TRUE(boton.activeSelf());
    EXPECT_EQ(motivo(), "");
    campo().setText("ab");
    EXPECT_FALSE(boton.activeSelf());
}

TEST_F(SettingsPanelTest, ANameIsSavedOrRefusedWithItsReasonBesideTheField) {
    enviar("Lucia");
    ASSERT_TRUE(hasta([&] { return dj->username == "Lucia"; }));
    EXPECT_EQ(obj("NombreActual").getComponent<Text>()->text(), "Lucia");
    EXPECT_EQ(motivo(), "SETTINGS_NAME_SAVED");

    // Another player takes a name first.
    auto otro = srv.newPlayer();
    // The status is checked so that the refusal below can only come from a name that is really
    // taken.
    ASSERT_EQ(srv.post("/v1/account/display-name", {{"displayName", "Marta"}}, otro.ticket).status,
              200);
    enviar("Marta");
    ASSERT_TRUE(hasta([&] { return motivo() == "SETTINGS_NAME_TAKEN"; }));
    EXPECT_EQ(dj->username, "Lucia") << "a refused name changes nothing";

    // Five characters, so the length rule lets it through and the refusal is about the tabs.
    enviar("a\tb\tc");
    ASSERT_TRUE(hasta([&] { return motivo() == "SETTINGS_NAME_INVALID"; }));
    EXPECT_EQ(dj->username, "Lucia");
}

TEST_F(SettingsPanelTest, TheLowEndOfTheSliderIsSilenceAndReopeningShowsIt) {
    Slider& s = *obj("SliderVolumen").getComponent<Slider>();
    s.setValue(0.09f);
    EXPECT_EQ(dj->volumenJuego, 0.0f);
    // The default of 1 matters: if the key had not been written, this would read 1 and fail.
    EXPECT_EQ(Settings::shared().getFloat("volumen", 1), 0.0f);
    panel->setActive(false);
    // Moves only the handle, with no volume change, so the 0 after reopening must have come from
    // the kept value.
    s.setValueWithoutNotify(0.7f);
    panel->setActive(true);
    EXPECT_EQ(s.value(), 0.0f);
}

TEST_F(SettingsPanelTest, LinkingAndUnlinkingGoogle) {
    services::GoogleSignIn::initializeInstance(services::GoogleSignInConfiguration::Builder()
                                                   .addOauthScope("profile")
                                                   .requestServerAuthCode(false)
                                                   .build());
    services::GoogleSignIn::activate();
    // Sign-in talks to the same server as the client, and both address and account are set before
    // the click.
    services::GoogleSignIn::instance().setBackendUrl("http://127.0.0.1:" +
                                                     std::to_string(srv.port()));
    services::GoogleSignIn::instance().setAccountName("pepa");
    // Has nothing to do with the account: it is there to show later that unlinking clears the
    // whole store.
    Settings::shared().setString("mapaActual", "map2");
    obj("BotonVincularGoogle").getComponent<Button>()->click();
    ASSERT_TRUE(hasta([&] { return dj->linkedToGoogle; }));
    EXPECT_TRUE(Settings::shared().hasKey("LINKEDTOGOOGLE"));
    EXPECT_FALSE(obj("PanelVincularGoogle").activeSelf());
    EXPECT_TRUE(obj("PanelDesvincularGoogle").activeSelf());

    obj("BotonDesvincularGoogle").getComponent<Button>()->click();
    ASSERT_TRUE(hasta([&] { return !dj->linkedToGoogle; }));
    EXPECT_FALSE(Settings::shared().hasKey("LINKEDTOGOOGLE"));
    EXPECT_FALSE(Settings::shared().hasKey("mapaActual")) << "every local setting goes";
    EXPECT_TRUE(obj("PanelVincularGoogle").activeSelf());
}

TEST_F(SettingsPanelTest, UnlinkingAnAccountThatIsNotLinkedDoesNothing) {
    Settings::shared().setString("mapaActual", "map1");
    sc->deleteAccount();
    // Nothing is expected to happen, so there is no condition to wait for. The frames give a late
    // answer time to do harm.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(Settings::shared().hasKey("mapaActual"));
}

}  // namespace
}  // namespace lapida
