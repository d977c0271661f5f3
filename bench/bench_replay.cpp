// Replays: how big a minute of play is, and what checking a minute of replay costs (a
// verifier plays it back headless, without drawing). One scripted minute of each map is
// recorded through the game's recorder, then played back from its file.
//   build/default/bench_replay            (counters: bytesPerMinute, replayMsPerMinute,
//                                          verifyMsPerReplayMinute)
// BM_VerifyMinute runs the backend's verifier as the server does: lapida-verify as a child
// process, the replay on its input, its answer read back (process start and scene build included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "core/RunStats.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/settings/AtomicFile.h"
#include "platform/ui/UiSystem.h"
#include "replay/ReplayCheck.h"
#include "replay/RunRecorder.h"
#include "run/MenuPausa.h"
#include "server/VerifierProcess.h"

namespace lapida {
namespace {

constexpr int kFrames = 60 * 60;

// A headless game with the systems a run needs; the recorder goes last, as in the game.
struct Game {
    Engine engine{11};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    AudioSystem audio{engine, nullptr};
    std::unique_ptr<RunRecorder> recorder;

    Game() {
        Log::setConsoleEnabled(false);
        Application::setDataDir("/tmp/lapida-bench-replay");
        PathServiceHost::defaultMode = PathServiceMode::Deterministic;
        Physics2D::resetCollisionMatrix();
        RunStats::reset();
        MenuPausa::isPaused = false;
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&physics);
        engine.addSystem(&physics3d);
        content::registerScenes(engine);
        content::createProfile(engine, std::nullopt);
    }
    ~Game() {
        if (recorder) engine.removeSystem(recorder.get());
        Physics2D::resetCollisionMatrix();
    }
    void start(const char* scene, std::unique_ptr<RunRecorder> r) {
        recorder = std::move(r);
        engine.addSystem(recorder.get());
        engine.loadScene(scene);
    }
};

std::string recordMinute(const char* scene) {
    Game g;
    std::string file = "/tmp/lapida-bench-replay/" + std::string(scene) + ".replay";
    g.start(scene, std::make_unique<RunRecorder>(g.engine, file, std::filesystem::path{}));
    g.engine.runFrame(1.0f / 60.0f);  // the scene is built at the end of this frame
    for (int f = 1; f <= kFrames; ++f) {
        // Walk round in a slow circle, aim in a faster one, dash every four seconds.
        if (auto* mov = g.engine.findObjectOfType<DynamicJoystick>())
            mov->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 720) * 0.5f));
        if (auto* aim = g.engine.findObjectOfType<FixedJoystick>())
            aim->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 120) * 3.0f));
        Input::setExtraTouches(f % 240 == 0 ? 1 : 0);
        g.engine.runFrame(1.0f / 60.0f);
    }
    Input::setExtraTouches(0);
    g.recorder->stop();
    return file;
}

void BM_ReplayMinute(benchmark::State& state, const char* scene) {
    std::string file = recordMinute(scene);
    std::string error;
    auto bytes = readWholeFile(file);
    auto replay = bytes ? Replay::decode(*bytes, error) : std::nullopt;
    if (!replay) {
        state.SkipWithError(("no replay: " + error).c_str());
        return;
    }
    bool same = true;
    double totalMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Game g;
        g.start(scene, std::make_unique<RunRecorder>(g.engine, *replay));
        g.engine.runFrame(1.0f / 60.0f);
        while (!g.recorder->finished()) g.engine.runFrame(g.recorder->nextDt(1.0f / 60.0f));
        g.recorder->stop();
        same = same && g.recorder->stateHash() == replay->finalHash;
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    if (!same) state.SkipWithError("the replay parted from its recording");
    state.counters["bytesPerMinute"] = static_cast<double>(bytes->size());
    // The scene's build included: what a verifier pays for one minute of play.
    state.counters["replayMsPerMinute"] = totalMs / static_cast<double>(state.iterations());
}

// A scripted minute recorded with the tuning table and ads a verifier plays with.
std::string recordVerifiableMinute(const char* scene) {
    Log::setConsoleEnabled(false);
    Application::setDataDir("/tmp/lapida-bench-replay");
    HeadlessGame g(11);
    g.start(scene, std::make_unique<RunRecorder>(g.engine(), std::filesystem::path{},
                                                 std::filesystem::path{}));
    g.engine().runFrame(1.0f / 60.0f);
    for (int f = 1; f <= kFrames; ++f) {
        if (auto* mov = g.engine().findObjectOfType<DynamicJoystick>())
            mov->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 720) * 0.5f));
        if (auto* aim = g.engine().findObjectOfType<FixedJoystick>())
            aim->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 120) * 3.0f));
        Input::setExtraTouches(f % 240 == 0 ? 1 : 0);
        g.engine().runFrame(1.0f / 60.0f);
    }
    Input::setExtraTouches(0);
    g.recorder().stop();
    return g.recorder().lastReplay();
}

void BM_VerifyMinute(benchmark::State& state, const char* scene) {
    const std::string bytes = recordVerifiableMinute(scene);
    std::atomic<bool> stop{false};
    bool same = true;
    double totalMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        server::VerifierRun run =
            server::runVerifier({LAPIDA_VERIFY_BINARY, "--max-frames", "216000"}, bytes,
                                std::chrono::seconds(120), stop);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        auto answer = nlohmann::json::parse(run.output, nullptr, false);
        same = same && run.outcome == server::VerifierRun::Outcome::Exited && answer.is_object() &&
               answer.value("tuningMatches", false) &&
               answer.value("stateHash", std::string("a")) ==
                   answer.value("recordedHash", std::string("b"));
    }
    if (!same) state.SkipWithError("the verifier parted from the recording");
    state.counters["bytesPerMinute"] = static_cast<double>(bytes.size());
    state.counters["verifyMsPerReplayMinute"] = totalMs / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_VerifyMinute, Mapa1, "Mapa1")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VerifyMinute, Mapa2, "Mapa2")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(BM_ReplayMinute, Mapa1, "Mapa1")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplayMinute, Mapa2, "Mapa2")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplayMinute, GameScene, "GameScene")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lapida

BENCHMARK_MAIN();
