#include "content/Scenes.h"

#include "content/DemoScene.h"
#include "content/GameScene.h"
#include "content/Mapa1Scene.h"
#include "content/Mapa2Scene.h"
#include "content/ShowcaseScene.h"

namespace lapida::content {

void registerScenes(Engine& engine) {
    engine.addScene("Demo", buildDemoScene);
    engine.addScene("Showcase", buildShowcaseScene);
    engine.addScene("Mapa1", buildMapa1Scene);
    engine.addScene("Mapa2", buildMapa2Scene);
    engine.addScene("GameScene", buildGameScene);
}

const char* firstSceneName() { return "Demo"; }

}  // namespace lapida::content
