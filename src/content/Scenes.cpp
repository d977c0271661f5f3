/*
 * Binds scene names to the functions that build them. The order of the calls is the build order,
 * so inserting a line shifts the index of the scenes after it.
 */
#include "content/Scenes.h"

#include "content/DemoScene.h"
#include "content/GameOverScene.h"
#include "content/GameScene.h"
#include "content/Mapa1Scene.h"
#include "content/Mapa2Scene.h"
#include "content/MenuScenes.h"
#include "content/ShowcaseScene.h"
#include "content/StartupScene.h"

namespace lapida::content {

void registerScenes(Engine& engine) {
    engine.addScene("Inicio", buildStartupScene);    // 0: the start-up scene
    engine.addScene("MainMenu", buildMainMenuScene);  // 1
    engine.addScene("Mapa1", buildMapa1Scene);
    engine.addScene("Mapa2", buildMapa2Scene);
    engine.addScene("GameScene", buildGameScene);
    engine.addScene("GameOver", buildGameOverScene);
    engine.addScene("Showcase", buildShowcaseScene);
    engine.addScene("Demo", buildDemoScene);
}

const char* firstSceneName() { return "Inicio"; }

// Compares whole names, letter case included, so a new run scene must be added here too.
bool isMapScene(std::string_view name) { return name == "Mapa1" || name == "Mapa2" || name == "GameScene"; }

}  // namespace lapida::content
