// Packing a run's replay (Replay::encode: delta- and run-length-coded columns, then zlib) and
// unpacking it by the run's length: why the replay a bug report carries is packed beside the game
// rather than in a frame. The frames follow the scripted input of bench_replay (sticks turning
// every frame, a dash every 4 s) with a thumb's unsteadiness added (a fixed noise source), which is
// what makes them costly to pack.
//   build/default/bench_replay_pack        (counters: bytes, framesPacked)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/engine/Math.h"
#include "replay/Replay.h"

namespace lapida {
namespace {

Replay scriptedRun(int minutes) {
    Replay r;
    r.scene = "Mapa1";
    std::uint32_t noise = 12345;
    auto shake = [&noise] {  // -1 to 1
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    };
    for (int f = 1; f <= minutes * 60 * 60; ++f) {
        ReplayFrame frame;
        frame.dt = 1.0f / 60.0f;
        Vec2 move = Vec2::fromAngleDeg(static_cast<float>(f % 720) * 0.5f + 3.0f * shake()) *
                    (0.9f + 0.1f * shake());
        Vec2 aim = Vec2::fromAngleDeg(static_cast<float>(f % 120) * 3.0f + 3.0f * shake());
        frame.move[0] = quantizeAxis(move.x);
        frame.move[1] = quantizeAxis(move.y);
        frame.aim[0] = quantizeAxis(aim.x);
        frame.aim[1] = quantizeAxis(aim.y);
        frame.touches = f % 240 == 0 ? 2 : 1;
        r.frames.push_back(frame);
    }
    return r;
}

void BM_PackRun(benchmark::State& state) {
    Replay run = scriptedRun(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string packed = run.encode();
        bytes = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["framesPacked"] = static_cast<double>(run.frames.size());
}

void BM_UnpackRun(benchmark::State& state) {
    std::string packed = scriptedRun(static_cast<int>(state.range(0))).encode();
    std::size_t frames = 0;
    for (auto _ : state) {
        std::string error;
        auto back = Replay::decode(packed, error);
        frames = back ? back->frames.size() : 0;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["bytes"] = static_cast<double>(packed.size());
    state.counters["framesUnpacked"] = static_cast<double>(frames);
}

// Minutes of play.
BENCHMARK(BM_UnpackRun)->Arg(1)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRun)->Arg(1)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lapida

BENCHMARK_MAIN();
