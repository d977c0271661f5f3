/*
 * Builds the real main menu scene in an engine and works it through button clicks and injected
 * keys, checking the map selection, the sliding pages, the reward notice, the music and the
 * keyboard focus. The map scenes are small substitutes, enough to tell which one was started. The
 * chosen map travels from a button to the settings store, from which a newly made selector reads
 * it. The selector and the sound controller live on across scene loads, while the menu's labels
 * and its main controller are built again each time. A last test checks two menu decorations in an
 * engine of its own.
 */
#include <gtest/gtest.h>

#include "../support/GameFixture.h"
#include "content/MenuScenes.h"
#include "localization/LocalizationService.h"
#include "localization/LocalizedText.h"
#include "menus/MainMenuController.h"
#include "menus/MapSelector.h"
#include "menus/MenuDecorations.h"
#include "menus/ScrollMenu.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Application.h"
#include "platform/settings/AtomicFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigation.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {
namespace {

/// The real menu scene, a stand-in for each map scene, the packed texts in English.
class MainMenuTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine.addSystem(&ui);
        // The store is shared by the whole process, and a map left in it would change what the
        // selector picks on the first load.
        Settings::shared().deleteKey("mapaActual");
        // Made before any scene is loaded, so the menu's labels find a service when they appear.
        GameObject& o = engine.createObject("LocalizationService");
        auto& s = o.addComponent<LocalizationService>();
        s.type = LocalizationService::Type::inAPK;
        s.multilanguageFile = *readWholeFile(Application::assetsDir() / "online" / "language.json");
        Application::overrideSystemLanguage(SystemLanguage::Other);
        engine.addScene("Inicio", [](Engine&) {});
        engine.addScene("MainMenu", content::buildMainMenuScene);
        // Each substitute holds a single object named after its map, for instance "MundoMapa1".
        for (const char* map : {"Mapa1", "Mapa2", "GameScene"})
            engine.addScene(map, [map](Engine& e) { e.createObject(std::string("Mundo") + map); });
    }
    void TearDown() override {
        Settings::shared().deleteKey("mapaActual");
        Application::clearSystemLanguageOverride();
        GameFixture::TearDown();
    }
    void load(const char* scene) {
        engine.loadScene(scene);
        frames(2);
    }
    // Calls the button directly, without pointer input. A failed ASSERT leaves only this helper:
    // the test that called it goes on.
    void click(const char* name) {
        GameObject* o = engine.find(name);
        ASSERT_NE(o, nullptr) << name;
        o->getComponent<Button>()->click();
    }
    std::string text(const char* name) {
        GameObject* o = engine.find(name);
        return o && o->getComponent<Text>() ? o->getComponent<Text>()->text() : "<none>";
    }
    std::string picture() { return engine.find("MapBackground")->getComponent<Image>()->sprite(); }
    ScrollMenu& menu() { return *engine.findObjectOfType<ScrollMenu>(); }
    // The pages lie 740 units apart: shop 1420, equipment 680, home -60, maps -800, rankings
    // -1540.
    float panelY() { return menu().panel->anchoredPosition.y; }
    // The enum value is the index, so the order of `buttons` has to match PanelType. The shown
    // page's tab stands at 60, the others at 0.
    float tabX(ScrollMenu::PanelType p) { return menu().buttons[static_cast<std::size_t>(p)]->anchoredPosition.x; }
    UiSystem ui{engine};
};

TEST_F(MainMenuTest, FirstLaunchShowsTheHouseAndTheHomePage) {
    load("MainMenu");
    ASSERT_NE(MapSelector::instance, nullptr);
    EXPECT_EQ(MapSelector::instance->actualMap, MapSelector::map::map1);
    EXPECT_EQ(text("MapSelectedText"), "The house");
    EXPECT_EQ(picture(), "map_preview_house");
    EXPECT_EQ(panelY(), -60);
    EXPECT_EQ(tabX(ScrollMenu::PanelType::HOME), 60);
    EXPECT_EQ(tabX(ScrollMenu::PanelType::MAPS), 0);
    for (const char* name : {"TabHome", "TabMapas", "TabRankings", "TabEquipamiento", "TabTienda", "BotonJugar",
                             "BotonAjustes", "BotonMapa1", "BotonMapa2", "BotonMapa3", "PaginaRankings",
                             "PaginaEquipamiento", "PaginaTienda"})
        EXPECT_NE(engine.find(name), nullptr) << name;
    // find passes over inactive objects, so a null here means closed and not necessarily absent.
    EXPECT_EQ(engine.find("CanvasAjustes"), nullptr) << "the settings panel waits closed";
    click("BotonAjustes");
    frames(1);
    EXPECT_NE(engine.find("PanelAjustes"), nullptr);
    click("BotonCerrarAjustes");
    frames(1);
    EXPECT_EQ(engine.find("PanelAjustes"), nullptr);
}

TEST_F(MainMenuTest, TheChosenMapIsStoredAndShownAgainAfterARunAndARelaunch) {
    load("MainMenu");
    MapSelector* first = MapSelector::instance;
    click("BotonMapa2");
    frames(1);
    EXPECT_EQ(Settings::shared().getString("mapaActual"), "map2");
    EXPECT_EQ(text("MapSelectedText"), "The restaurant");
    EXPECT_EQ(picture(), "map_preview_restaurant");

    click("BotonJugar");
    frames(2);
    EXPECT_EQ(engine.activeScene().name, "Mapa2");
    load("MainMenu");  // back from the run: a new menu with its own selector copy
    // The selector from the first load survives, and the copy that came with the new scene gives
    // way to it.
    EXPECT_EQ(MapSelector::instance, first);
    EXPECT_EQ(engine.findObjectsOfType<MapSelector>(true).size(), 1u);
    // Label and picture were built anew with the scene, so the surviving selector had to fill them
    // in again.
    EXPECT_EQ(text("MapSelectedText"), "The restaurant");
    EXPECT_EQ(picture(), "map_preview_restaurant");

    // A relaunch: the selector is made anew and reads the store.
    engine.destroy(&first->gameObject());
    frames(1);
    // Without this the next load would meet the old selector, and the stored value would never be
    // put to use.
    ASSERT_EQ(MapSelector::instance, nullptr);
    load("MainMenu");
    EXPECT_EQ(MapSelector::instance->actualMap, MapSelector::map::map2);
    EXPECT_EQ(text("MapSelectedText"), "The restaurant");
}

TEST_F(MainMenuTest, AStoredThirdMapSelectsTheFirstAndLeavesLabelAndPicture) {
    Settings::shared().setString("mapaActual", "map3");
    load("MainMenu");
    // The store says map3, but a selector made at load time settles on map1. Only the click below
    // brings it to map3.
    EXPECT_EQ(MapSelector::instance->actualMap, MapSelector::map::map1);
    EXPECT_EQ(picture(), "map_preview_house");  // the scene's own picture, untouched
    // Choosing it on the maps page plays its own scene.
    click("BotonMapa3");
    EXPECT_EQ(Settings::shared().getString("mapaActual"), "map3");
    click("BotonJugar");
    frames(2);
    EXPECT_EQ(engine.activeScene().name, "GameScene");
    // An unknown stored value changes nothing.
    Settings::shared().setString("mapaActual", "map9");
    MapSelector::instance->SetSelectedMapText();
    EXPECT_EQ(MapSelector::instance->actualMap, MapSelector::map::map3);
}

TEST_F(MainMenuTest, ATabSlidesThePanelAndASecondTabInterruptsIt) {
    load("MainMenu");
    click("TabMapas");
    EXPECT_TRUE(menu().scrolling);
    frames(8);
    const float midway = panelY();
    // Strictly between home (-60) and maps (-800), so the second click really falls in the middle
    // of a slide.
    EXPECT_LT(midway, -60);
    EXPECT_GT(midway, -800);
    click("TabRankings");  // from where the first slide is
    frames(1);
    // A slide that began again from the home position would be above `midway` here.
    EXPECT_LT(panelY(), midway);
    frames(15);
    // By now 16 frames have passed since the second click but 24 since the first, so a slide that
    // kept the first one's clock would be further on than this allows.
    EXPECT_NE(panelY(), -1540) << "the new slide takes its full third of a second";
    EXPECT_TRUE(menu().scrolling);
    frames(10);
    // Compared exactly: the last step has to land on the target with no rounding left over.
    EXPECT_EQ(panelY(), -1540);
    EXPECT_FALSE(menu().scrolling);
    EXPECT_EQ(tabX(ScrollMenu::PanelType::RANKING), 60);
    // The maps tab was chosen but its slide never finished, and it must still be put back.
    EXPECT_EQ(tabX(ScrollMenu::PanelType::MAPS), 0);
    EXPECT_EQ(tabX(ScrollMenu::PanelType::HOME), 0);
    EXPECT_EQ(menu().panelNames[2]->color().a, 1.0f);
    EXPECT_EQ(menu().panelNames[0]->color().a, 0.0f);
    EXPECT_EQ(menu().lastSelected, ScrollMenu::PanelType::RANKING);
}

TEST_F(MainMenuTest, TheShownTabAgainMovesNothingElse) {
    load("MainMenu");
    click("TabEquipamiento");
    frames(30);
    ASSERT_EQ(panelY(), 680);
    // The menu itself gives its tabs 0 or 60, so 13 stays only if the second click leaves the
    // other tabs alone.
    menu().buttons[1]->anchoredPosition.x = 13;  // a marker other than the shown tab's
    click("TabEquipamiento");
    // Looks after every frame, since a slide that left and came back would pass a single check at
    // the end.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        EXPECT_EQ(panelY(), 680);
    }
    EXPECT_EQ(tabX(ScrollMenu::PanelType::EQUIPMENT), 60);
    EXPECT_EQ(menu().buttons[1]->anchoredPosition.x, 13);
}

TEST_F(MainMenuTest, AFrameLongerThanAThirdOfASecondEndsTheSlideOnItsSecondStep) {
    load("MainMenu");
    // The click comes between frames and its first step uses the length of the frame before it, so
    // the long frame has to run first.
    engine.runFrame(1.0f);  // a long frame (the engine counts it as a third of a second)
    click("TabTienda");     // first step: at the start, t already at 1
    EXPECT_EQ(panelY(), -60);
    engine.runFrame(1.0f);
    EXPECT_EQ(panelY(), 1420);
    EXPECT_FALSE(menu().scrolling);
}

TEST_F(MainMenuTest, TheRewardNoticeShowsOnePictureAndTheAmount) {
    load("MainMenu");
    MainMenuController* c = MainMenuController::instance;
    ASSERT_NE(c, nullptr);
    c->notificarRecompensa(MainMenuController::tipoRecompensa::DUPLICADOR, "x2");
    EXPECT_TRUE(c->panelInformativo->activeSelf());
    EXPECT_FALSE(c->panelInformativoMoneda->activeSelf());
    EXPECT_TRUE(c->panelInformativoDuplicador->activeSelf());
    EXPECT_EQ(c->textoCantidad->text(), "x2");
    // Sent with the first notice still open, so the earlier picture has to be hidden as well as
    // the new one shown.
    c->notificarRecompensa(MainMenuController::tipoRecompensa::MONEDAS, "+150");
    EXPECT_TRUE(c->panelInformativoMoneda->activeSelf());
    EXPECT_FALSE(c->panelInformativoDuplicador->activeSelf());
    click("BotonCerrarNotificacion");
    EXPECT_FALSE(c->panelInformativo->activeSelf());

    EXPECT_TRUE(engine.find("SinNombre"));
    dj->username = "Zombicida";  // named in the settings
    frames(1);
    // Nothing but the profile was changed: the menu takes up the new name by itself within a
    // frame.
    EXPECT_EQ(text("NombreJugador"), "Zombicida");
    EXPECT_FALSE(engine.find("SinNombre"));

    dj->cantidadMultiplicador = 3;
    // The multiplier, unlike the name, is brought to the screen here by an explicit call.
    c->refreshDuplicador();
    EXPECT_EQ(text("TextoDuplicador"), "3");
    load("MainMenu");
    // The old controller went with its scene, so `c` may only be compared from here on, not
    // followed.
    EXPECT_NE(MainMenuController::instance, c);
}

TEST_F(MainMenuTest, MenuMusicPausesInAMapAndGoesOnElsewhere) {
    load("MainMenu");
    ASSERT_NE(generalSoundController::instance, nullptr);
    // The pointer stays usable across the loads below because the controller that owns the music
    // outlives each scene.
    AudioSource* music = generalSoundController::instance->sourceMenu;
    EXPECT_TRUE(music->isPlaying());
    click("BotonJugar");
    frames(2);
    EXPECT_TRUE(music->isPaused());
    load("MainMenu");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(engine.findObjectsOfType<generalSoundController>(true).size(), 1u);
    click("BotonSonido");
    EXPECT_TRUE(music->mute);
    click("BotonSonido");
    EXPECT_FALSE(music->mute);
}

TEST_F(MainMenuTest, KeysReachThePagesAndThePlayButton) {
    load("MainMenu");
    // Press and release are both injected before one frame, so each call is a complete tap.
    auto key = [&](Key k) {
        Input::injectKey(k, true);
        Input::injectKey(k, false);
        frames(1);
    };
    auto focused = [&] {
        Selectable* s = ui.focus().focused();
        return s ? s->gameObject().name() : std::string();
    };
    key(Key::Down);
    EXPECT_EQ(focused(), "BotonJugar");
    key(Key::Down);  // nothing below the play button but the far-off shop tab: stays
    EXPECT_EQ(focused(), "BotonJugar");
    // Presses Left until the focused name begins with "Tab", at most four times, so a focus that
    // is stuck cannot hang the test.
    for (int i = 0; i < 4 && focused().rfind("Tab", 0) != 0; ++i) key(Key::Left);
    ASSERT_EQ(focused(), "TabHome");
    key(Key::Up);
    EXPECT_EQ(focused(), "TabMapas");
    key(Key::Enter);
    // Long enough for the slide to end, so the exact position can be compared.
    frames(30);
    EXPECT_EQ(panelY(), -800);
    key(Key::Right);
    // Accepts whichever map button gets the focus, as the check is only on how the name begins.
    EXPECT_EQ(focused().rfind("BotonMapa", 0), 0u) << focused();
    key(Key::Escape);  // back goes home
    frames(30);
    EXPECT_EQ(panelY(), -60);
    key(Key::Escape);  // and stays there
    EXPECT_EQ(engine.activeScene().name, "MainMenu");
}

TEST(MenuDecorations, AnimationZombiesWalksAndWrapsAndTextMovementRestartsFromItsFirstSize) {
    Log::setConsoleEnabled(false);
    Engine engine{1};
    GameObject& canvas = ui::makeCanvas(engine);
    GameObject& z = ui::makeImage(canvas, "Z", ui::Place::centre({-1000, 0}, {10, 10}), "zombie_walk_0");
    auto& a = z.addComponent<AnimationZombies>();
    RectTransform* rt = z.getComponent<RectTransform>();
    for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60.0f);
    // Expects 59 steps in 60 frames, about 9.83 units. The tolerance also admits a sixtieth step,
    // which adds 10/60, about 0.17.
    EXPECT_NEAR(rt->anchoredPosition.x, -1000 + 10 * 59.0f / 60.0f, 0.2f);  // 10 units a second
    rt->anchoredPosition.x = a.desiredPosition;
    engine.runFrame(1.0f / 60.0f);
    EXPECT_EQ(rt->anchoredPosition.x, -1000);

    GameObject& label = ui::makeText(canvas, "T", ui::Place::centre({0, 0}, {10, 10}), "hola", 20);
    auto& m = label.addComponent<TextMovement>();
    // At 60 frames a second this is half a unit a frame: ten frames take the size from 20 to about
    // 25, still short of 26.
    m.velocity = 30;
    m.desiredValue = 26;
    Text* t = label.getComponent<Text>();
    for (int i = 0; i < 10; ++i) engine.runFrame(1.0f / 60.0f);
    EXPECT_GT(t->fontSize(), 20);
    label.setActive(false);
    label.setActive(true);  // from the first size again, one step grown
    // No frame has run since the label was switched back on, so the step from 20 to 20.5 comes
    // from the activation itself.
    EXPECT_NEAR(t->fontSize(), 20.5f, 1e-4f);
    // Thirty more steps would reach 35.5 if growth did not stop at the desired value.
    for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60.0f);
    EXPECT_LE(t->fontSize(), 26);
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida
