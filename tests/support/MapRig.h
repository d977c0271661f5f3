#pragma once
// A whole map headless, with the systems a run needs, and the scripted input that plays it: for
// tests and benchmarks that play a map (no test framework here, so benchmarks include it too).
#include <cstdint>
#include <filesystem>
#include <optional>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "core/RunStats.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/ui/UiSystem.h"
#include "run/MenuPausa.h"

namespace lapida::testing {

/// The systems a run needs and the map loaded over them; tests that need two games one after the
/// other (a run, then its replay) make one each.
struct MapRig {
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit MapRig(std::uint64_t seed) : engine{seed} {}
    ~MapRig() { Physics2D::resetCollisionMatrix(); }

    /// The run's systems and a new player's profile (or the one in `profile`), with the game's
    /// data in `dataDir`: ready for `engine.loadScene`.
    void prepare(const std::filesystem::path& dataDir,
                 std::optional<std::filesystem::path> profile = std::nullopt) {
        Log::setConsoleEnabled(false);
        Application::setDataDir(dataDir);
        PathServiceHost::defaultMode = PathServiceMode::Deterministic;
        Physics2D::resetCollisionMatrix();
        RunStats::reset();
        MenuPausa::isPaused = false;
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&physics);
        engine.addSystem(&physics3d);
        content::registerScenes(engine);
        content::createProfile(engine, std::move(profile));
    }
    /// `prepare`, then loads `scene`; its objects exist after the next frame.
    void loadMap(const std::filesystem::path& dataDir, const char* scene,
                 std::optional<std::filesystem::path> profile = std::nullopt) {
        prepare(dataDir, std::move(profile));
        engine.loadScene(scene);
    }

    Engine engine;
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    AudioSystem audio{engine, nullptr};
};

/// The script's input for `frame`: walk round in a slow circle, aim in a faster one, dash every
/// four seconds.
inline void scriptedInput(Engine& engine, long long frame) {
    if (auto* mov = engine.findObjectOfType<DynamicJoystick>())
        mov->setOverride(Vec2::fromAngleDeg(static_cast<float>(frame % 720) * 0.5f));
    if (auto* aim = engine.findObjectOfType<FixedJoystick>())
        aim->setOverride(Vec2::fromAngleDeg(static_cast<float>(frame % 120) * 3.0f));
    Input::setExtraTouches(frame % 240 == 0 ? 1 : 0);
}

/// Runs the frame that builds the scene just loaded, then `frames` frames of the script.
inline void playScript(Engine& engine, int frames) {
    engine.runFrame(MapRig::kFrame);
    for (int f = 1; f <= frames; ++f) {
        scriptedInput(engine, f);
        engine.runFrame(MapRig::kFrame);
    }
    Input::setExtraTouches(0);
}

}  // namespace lapida::testing
