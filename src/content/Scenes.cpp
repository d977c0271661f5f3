#include "content/Scenes.h"

#include "content/DemoScene.h"

namespace lapida::content {

void registerScenes(Engine& engine) { engine.addScene("Demo", buildDemoScene); }

const char* firstSceneName() { return "Demo"; }

}  // namespace lapida::content
