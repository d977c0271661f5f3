// Start-up cost of baking all code-drawn sprites and code-synthesised sounds.
#include <benchmark/benchmark.h>

#include "content/art/ArtLibrary.h"
#include "content/audio/SoundLibrary.h"

namespace {

void BM_BakeAllSprites(benchmark::State& state) {
    for (auto _ : state) {
        auto all = lapida::art::ArtLibrary::bakeAll();
        // Makes the result count as used, so the compiler cannot drop the bake.
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["sprites"] = static_cast<double>(lapida::art::ArtLibrary::names().size());
}
BENCHMARK(BM_BakeAllSprites)->Unit(benchmark::kMillisecond);

void BM_BakeAllSounds(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        auto all = lapida::synth::SoundLibrary::bakeAll();
        // Reset each time so that audio_s is the length of one full bake, not the sum over all
        // iterations.
        seconds = 0;
        for (const auto& [name, clip] : all) seconds += clip.seconds();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_BakeAllSounds)->Unit(benchmark::kMillisecond);

void BM_BakeSound(benchmark::State& state) {
    // The benchmark argument is an index into names(); the label shows the sound's name in place
    // of a bare number.
    const auto& info = lapida::synth::SoundLibrary::names()[static_cast<size_t>(state.range(0))];
    state.SetLabel(info.name);
    for (auto _ : state) {
        auto clip = info.make();
        benchmark::DoNotOptimize(clip.samples.data());
    }
}
// Both ends are included, giving 20 benchmarks, so names() must hold at least 20 entries.
BENCHMARK(BM_BakeSound)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
