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
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/settings/AtomicFile.h"
#include "replay/ReplayCheck.h"
#include "replay/RunRecorder.h"
#include "server/VerifierProcess.h"
#include "tests/support/MapRig.h"

namespace lapida {
namespace {

constexpr int kFrames = 60 * 60;
constexpr const char* kDataDir = "/tmp/lapida-bench-replay";

// A headless game with the systems a run needs; the recorder goes last, as in the game.
struct Game : testing::MapRig {
    std::unique_ptr<RunRecorder> recorder;

    Game() : MapRig(11) { prepare(kDataDir); }
    ~Game() {
        if (recorder) engine.removeSystem(recorder.get());
    }
    void start(const char* scene, std::unique_ptr<RunRecorder> r) {
        recorder = std::move(r);
        engine.addSystem(recorder.get());
        engine.loadScene(scene);
    }
};

std::string recordMinute(const char* scene) {
    Game g;
    std::string file = std::string(kDataDir) + "/" + scene + ".replay";
    g.start(scene, std::make_unique<RunRecorder>(g.engine, file, std::filesystem::path{}));
    testing::playScript(g.engine, kFrames);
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
        g.engine.runFrame(Game::kFrame);
        while (!g.recorder->finished()) g.engine.runFrame(g.recorder->nextDt(Game::kFrame));
        g.recorder->stop();
        same = same && g.recorder->stateHash() == replay->finalHash;
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
    }
    if (!same) state.SkipWithError("the replay parted from its recording");
    state.counters["bytesPerMinute"] = static_cast<double>(bytes->size());
    // The scene's build included: what a verifier pays for one minute of play.
    state.counters["replayMsPerMinute"] = totalMs / static_cast<double>(state.iterations());
}

// A scripted minute recorded with the tuning table and ads a verifier plays with.
std::string recordVerifiableMinute(const char* scene) {
    Log::setConsoleEnabled(false);
    Application::setDataDir(kDataDir);
    HeadlessGame g(11);
    g.start(scene, std::make_unique<RunRecorder>(g.engine(), std::filesystem::path{},
                                                 std::filesystem::path{}));
    testing::playScript(g.engine(), kFrames);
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
BENCHMARK_CAPTURE(BM_ReplayMinute, GameScene, "GameScene")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace lapida

BENCHMARK_MAIN();
