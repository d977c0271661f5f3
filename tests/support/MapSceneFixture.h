#pragma once
// A whole map scene, headless, with the systems a run needs: for tests that play a map.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "core/RunStats.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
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
    explicit MapRig(std::uint64_t seed) : engine{seed} {}
    ~MapRig() { Physics2D::resetCollisionMatrix(); }

    /// Loads `scene` with a new player's profile (or the one in `profile`); its objects exist
    /// after the next frame.
    void loadMap(const std::string& dataDir, const char* scene,
                 std::optional<std::filesystem::path> profile = std::nullopt) {
        Log::setConsoleEnabled(false);
        Application::setDataDir(::testing::TempDir() + dataDir);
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
        engine.loadScene(scene);
    }
    static constexpr float kFrame = 1.0f / 60.0f;

    Engine engine;
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    AudioSystem audio{engine, nullptr};
};

template <class Param, std::uint64_t Seed>
class MapSceneTest : public ::testing::TestWithParam<Param>, protected MapRig {
  protected:
    MapSceneTest() : MapRig(Seed) {}
    void TearDown() override {
        Physics2D::resetCollisionMatrix();
        Log::setConsoleEnabled(true);
    }
};

}  // namespace lapida::testing
