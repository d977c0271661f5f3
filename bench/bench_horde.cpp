// A whole run at its heaviest: the house map ("Mapa1") with the caps raised to a horde of zombies,
// ranged enemies and tombstones (250/50/20, twice and four times that), all kept in play, the
// character firing all round while it circles (kept alive), measured per 60 Hz frame headless with
// everything but drawing: input, interface, components, routines and scheduled calls, both physics
// worlds, sounds, and the path requests with their delivery (computed in the frame, as headless
// runs do).
//
//   Horde/zombies:Z/ranged:R/tombstones:T/paths:1   the run as it plays
//   Horde/.../paths:0   the same with the enemies' path traffic held (their seekers taken away, so
//                   they walk their last paths): what a frame costs and allocates outside path
//                   results
//
// Counters: meanFrameMs, p99FrameMs, allocsPerFrame (heap allocations per frame, steady state),
// usPerEnemy (mean frame over the enemies in play) and the horde in play at the end. Targets at
// 500/100/40: mean <= 1.0 ms, p99 <= 2.0 ms on one core; no allocation per frame; the cost per
// enemy flat or falling as the horde grows.
//
// Instructions per frame: run under callgrind collecting only inside the measured frame, e.g.
//   valgrind --tool=callgrind --toggle-collect='*hordeFrame*' build/<dir>/bench_horde
//       --benchmark_filter='Horde/zombies:250/.*/paths:1'
// and divide the collected Ir by the frames run (printed as "frames"). LAPIDA_HORDE_FRAMES=N
// measures N frames instead of 3000 and LAPIDA_HORDE_WARMUP=N warms up for N instead of 1200.
//
// Where a frame allocates: LAPIDA_ALLOC_STACKS=1 build/<dir>/bench_horde prints the stacks.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "content/ArtSprites.h"
#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "content/audio/SoundLibrary.h"
#include "core/RunStats.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "enemies/RangeEnemyAI.h"
#include "enemies/ZombieAI.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/settings/Settings.h"
#include "platform/ui/UiSystem.h"
#include "player/CharacController.h"
#include "run/Pull.h"

// ---- where a frame allocates ----
namespace {
// LAPIDA_ALLOC_STACKS=1: the call stack of each allocation in a measured frame (the first 400)
// goes to stderr, as addresses in the binary for addr2line.
bool gInStack = false;
int gStacksShown = 0;
void showStack() {
    if (gInStack || gStacksShown >= 400) return;
    gInStack = true;
    ++gStacksShown;
    void* frames[16];
    const int n = backtrace(frames, 16);
    (void)!write(2, "allocation\n", 11);
    backtrace_symbols_fd(frames, n, 2);
    gInStack = false;
}
}  // namespace

namespace lapida {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A count of frames from the environment, for a shorter run under a profiler.
int framesFromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}
// 20 s: pools grown, every slowing area at its bound.
const int kWarmupFrames = framesFromEnv("LAPIDA_HORDE_WARMUP", 1200);

// Plays the fingers (the aiming stick sweeps round, the movement stick circles), keeps the
// character alive and the caps full, as an endless horde would.
class HordeDriver : public EngineSystem {
  public:
    bool holdPaths = false;
    int zombies = 250, ranged = 50, tombstones = 20;

    void frameStart() override {
        Engine& e = Engine::get();
        if (!bound_) bind(e);
        if (!pull_) return;
        ++frame_;
        const float t = static_cast<float>(frame_) * kFrame;
        aim_->setOverride(Vec2::fromAngleDeg(t * 140.0f));
        move_->setOverride(Vec2::fromAngleDeg(t * 25.0f) * 0.55f);
        health_->health = health_->maximo;
        topUp();
        if (holdPaths && !held_) {
            // Without a seeker an enemy asks for no path and goes on along the one it has.
            for (auto* z : pull_->esqueUsados) z->ai->seeker = nullptr;
            for (auto* z : pull_->esqueLibres) z->ai->seeker = nullptr;
            for (auto* r : pull_->rangeUsados) r->ai->seeker = nullptr;
            for (auto* r : pull_->rangeLibres) r->ai->seeker = nullptr;
            held_ = true;
        }
    }

    Pull* pull() const { return pull_; }

  private:
    void bind(Engine& e) {
        pull_ = e.findObjectOfType<Pull>();
        gen_ = e.findObjectOfType<GeneracionEnemigos>();
        aim_ = e.findObjectOfType<FixedJoystick>();
        move_ = e.findObjectOfType<DynamicJoystick>();
        GameObject* pj = e.find("Personaje(Clone)");
        health_ = pj ? pj->getComponent<CharacController>() : nullptr;
        if (!pull_ || !gen_ || !aim_ || !move_ || !health_) {
            pull_ = nullptr;
            return;
        }
        bound_ = true;
        pull_->maxNumEsque = zombies;
        pull_->maxNumRange = ranged;
        pull_->maxNumLapi = tombstones;
    }
    // A few a frame, at the spawner's own accepted spots, until every cap is reached.
    void topUp() {
        for (int i = 0; i < 4 && static_cast<int>(pull_->esqueUsados.size()) < zombies; ++i)
            if (auto s = gen_->elegirSitio(gen_->rangoEnemigo); !s.blocked)
                pull_->sacarPullEsque(s.pos, gen_->getRotation(s.pos));
        if (static_cast<int>(pull_->rangeUsados.size()) < ranged)
            if (auto s = gen_->elegirSitio(gen_->rangoRange); !s.blocked)
                pull_->sacarPullRange(s.pos, gen_->getRotation(s.pos));
        if (static_cast<int>(pull_->lapidasUsadas.size()) < tombstones)
            if (auto s = gen_->elegirSitio(gen_->rangoLapida); !s.blocked)
                pull_->sacarPullLapida(s.pos);
    }

    bool bound_ = false;
    bool held_ = false;
    long long frame_ = 0;
    Pull* pull_ = nullptr;
    GeneracionEnemigos* gen_ = nullptr;
    FixedJoystick* aim_ = nullptr;
    DynamicJoystick* move_ = nullptr;
    CharacController* health_ = nullptr;
};

// The game's systems as a headless run has them, without the renderer.
struct HordeRun {
    HordeRun(int zombies, int ranged, int tombstones) {
        driver.zombies = zombies;
        driver.ranged = ranged;
        driver.tombstones = tombstones;
        Log::setConsoleEnabled(false);
        Application::setDataDir("/tmp/lapida-bench-horde");
        PathServiceHost::defaultMode = PathServiceMode::Deterministic;
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&physics);
        engine.addSystem(&physics3d);
        audio.setClipSource([](std::string_view name) -> std::shared_ptr<const AudioClip> {
            if (!synth::SoundLibrary::find(name)) return nullptr;
            synth::PcmClip pcm = synth::SoundLibrary::make(name);
            return std::make_shared<const AudioClip>(
                AudioClip{std::move(pcm.samples), pcm.channels, pcm.sampleRate});
        });
        for (const synth::SoundInfo& s : synth::SoundLibrary::names()) audio.preload(s.name);
        engine.addSystem(&driver);
        content::registerScenes(engine);
        content::createProfile(engine, std::nullopt);
        engine.loadScene("Mapa1");
        for (int i = 0; i < kWarmupFrames; ++i) engine.runFrame(kFrame);
    }

    Engine engine{11};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    AudioSystem audio{engine, nullptr};
    HordeDriver driver;
};

// Kept out of line so that callgrind can collect inside it alone.
[[gnu::noinline]] void hordeFrame(Engine& engine) {
    engine.runFrame(kFrame);
}

// One scene for both variants of a horde size (with paths first, then held): building it is slow.
std::unique_ptr<HordeRun> gRun;
void Horde(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0)), ranged = static_cast<int>(state.range(1)),
              tombstones = static_cast<int>(state.range(2));
    std::unique_ptr<HordeRun>& run = gRun;
    if (run &&
        (run->driver.zombies != zombies || run->driver.ranged != ranged ||
         run->driver.tombstones != tombstones || (run->driver.holdPaths && state.range(3)))) {
        run.reset();  // one engine at a time
    }
    if (!run) run = std::make_unique<HordeRun>(zombies, ranged, tombstones);
    run->driver.holdPaths = state.range(3) == 0;
    for (int i = 0; i < 120; ++i) hordeFrame(run->engine);  // settle into the variant

    const RunStats antes = RunStats::current();
    std::vector<double> ms;
    ms.reserve(1 << 16);
    long long allocs = 0;
    const bool stacks = std::getenv("LAPIDA_ALLOC_STACKS") != nullptr;
    double enVuelo = 0;  // bullets in the air, summed over the measured frames
    Pull* pull = run->driver.pull();
    for (auto _ : state) {
        const long long a0 = heapAllocations();
        const auto t0 = std::chrono::steady_clock::now();
        if (stacks) onAllocation(showStack);
        hordeFrame(run->engine);
        onAllocation(nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += heapAllocations() - a0;
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (pull)
            enVuelo +=
                static_cast<double>(pull->bala0Usadas.size() + pull->balaExplosivaUsadas.size() +
                                    pull->balasEnemigasUsadas.size());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const std::size_t n = ms.size();
    state.counters["meanFrameMs"] = n ? sum / static_cast<double>(n) : 0;
    state.counters["p99FrameMs"] = n ? sorted[std::min(n - 1, n * 99 / 100)] : 0;
    state.counters["allocsPerFrame"] = n ? static_cast<double>(allocs) / static_cast<double>(n) : 0;
    state.counters["frames"] = static_cast<double>(n);
    state.counters["zombies"] = pull ? static_cast<double>(pull->esqueUsados.size()) : 0;
    const double enemies =
        pull ? static_cast<double>(pull->esqueUsados.size() + pull->rangeUsados.size()) : 0;
    state.counters["usPerEnemy"] =
        n && enemies > 0 ? sum * 1000.0 / static_cast<double>(n) / enemies : 0;
    state.counters["ranged"] = pull ? static_cast<double>(pull->rangeUsados.size()) : 0;
    state.counters["tombstones"] = pull ? static_cast<double>(pull->lapidasUsadas.size()) : 0;
    state.counters["bullets"] = n ? enVuelo / static_cast<double>(n) : 0;  // mean in the air
    state.counters["errors"] = Log::errorCount();
    // What happened meanwhile, per second of play: the fight was on.
    const RunStats& ahora = RunStats::current();
    const double segundos = static_cast<double>(n) * kFrame;
    if (segundos > 0) {
        state.counters["shotsPerS"] = (ahora.shots - antes.shots) / segundos;
        state.counters["killsPerS"] = (ahora.kills - antes.kills) / segundos;
        state.counters["rangedShotsPerS"] = (ahora.rangedShots - antes.rangedShots) / segundos;
        state.counters["wavesDugPerS"] = (ahora.tombstonesDug - antes.tombstonesDug) / segundos;
    }
}
BENCHMARK(Horde)
    ->ArgNames({"zombies", "ranged", "tombstones", "paths"})
    ->Args({250, 50, 20, 1})
    ->Args({250, 50, 20, 0})
    ->Args({500, 100, 40, 1})
    ->Args({500, 100, 40, 0})
    ->Args({1000, 200, 80, 1})
    ->Args({1000, 200, 80, 0})
    ->Iterations(framesFromEnv("LAPIDA_HORDE_FRAMES", 3000))
    ->Unit(benchmark::kMillisecond);

}  // namespace

void resetHordeRun() {
    gRun.reset();
}
}  // namespace lapida

// The run is torn down before static state of the game goes (the engine tells every object it
// goes, and those objects reach into the game's registries).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    lapida::resetHordeRun();
    benchmark::Shutdown();
    return 0;
}
