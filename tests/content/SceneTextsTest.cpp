// Every text a scene shows by key must be in the language file, in both languages.
#include <gtest/gtest.h>

#include <set>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "localization/LanguageFile.h"
#include "localization/LocalizationService.h"
#include "localization/LocalizedText.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/settings/AtomicFile.h"
#include "platform/ui/UiSystem.h"
#include "profile/DatosJugador.h"

namespace lapida {
namespace {

std::set<std::string> keysOf(const std::string& file, const char* code) {
    std::set<std::string> keys;
    for (auto& [k, v] : scanLanguageSection(file, code)) keys.insert(k);
    return keys;
}

TEST(SceneTexts, EveryKeyAScenePutsOnALabelIsInBothSections) {
    const std::string file = *readWholeFile(Application::assetsDir() / "online" / "language.json");
    const auto es = keysOf(file, "es"), en = keysOf(file, "en");
    ASSERT_EQ(es, en) << "both sections must scan to the same keys";

    std::vector<std::string> names;
    {
        Engine probe{1};
        content::registerScenes(probe);
        names = probe.sceneNames();
    }
    // The start-up scene wires the profile to the ads controller's counter for the rest of the
    // process (the game builds it once); later tests make profiles and controllers of their own.
    const auto adsSeenHook = DatosJugador::adsSeenHook;
    Log::setConsoleEnabled(false);
    for (const std::string& scene : names) {
        Engine engine{7};
        InputSystem input{engine, InputSystem::Options{.readDevices = false}};
        UiSystem ui{engine};
        PhysicsWorld2D physics;
        PhysicsWorld3D physics3d;
        AudioSystem audio{engine};
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&physics);
        engine.addSystem(&physics3d);
        content::registerScenes(engine);
        GameObject& texts = engine.createObject("LocalizationService");
        auto& service = texts.addComponent<LocalizationService>();
        service.type = LocalizationService::Type::inAPK;
        service.multilanguageFile = file;
        content::createProfile(engine, std::nullopt);
        engine.loadScene(scene);
        for (int i = 0; i < 3; ++i) engine.runFrame(1.0f / 60.0f);
        int labels = 0;
        for (LocalizedText* t : engine.findObjectsOfType<LocalizedText>(true)) {
            if (t->key.empty()) continue;  // set by code before the label is shown
            ++labels;
            EXPECT_TRUE(es.count(t->key))
                << scene << ": \"" << t->key << "\" (on " << t->gameObject().name()
                << ") is not in the language file";
        }
        if (scene == "MainMenu") {
            EXPECT_GT(labels, 20);
        }
    }
    DatosJugador::adsSeenHook = adsSeenHook;
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida
