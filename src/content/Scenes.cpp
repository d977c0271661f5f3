#include "content/Scenes.h"

#include "content/DemoScene.h"
#include "content/ShowcaseScene.h"

namespace lapida::content {

void registerScenes(Engine& engine) {
    engine.addScene("Demo", buildDemoScene);
    engine.addScene("Showcase", buildShowcaseScene);
}

const char* firstSceneName() { return "Demo"; }

}  // namespace lapida::content
