/*
 * Builds two independent objects that exercise per-frame updates, a delayed routine, a repeating
 * call and the destroy hook.
 */
#include "content/DemoScene.h"

#include "platform/log/Log.h"

namespace lapida::content {
namespace {

class Spinner : public Component {
public:
    // Scaling by frame time keeps the turn at 90 per second whatever the frame rate: a 0.02 s
    // frame adds 1.8.
    void update() override { transform().setRotation(transform().rotation() + 90.0f * Time::deltaTime()); }
};

class Heartbeat : public Component {
public:
    void start() override {
        invokeRepeating("beat", 1.0f, 1.0f, [this] { ++beats_; });
        startRoutine(greet());
    }
    void onDestroy() override { Log::info("Demo: " + std::to_string(beats_) + " beats"); }

private:
    Routine greet() {
        co_await waitSeconds(0.5f);
        Log::info("Demo scene running");
    }
    // Raised by the repeating call and read once, in onDestroy.
    int beats_ = 0;
};

}  // namespace

void buildDemoScene(Engine& engine) {
    GameObject& spinner = engine.createObject("Spinner");
    spinner.addComponent<Spinner>();
    GameObject& heart = engine.createObject("Heartbeat");
    heart.addComponent<Heartbeat>();
}

}  // namespace lapida::content
