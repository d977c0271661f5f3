// Cost of one frame at the reference resolution (1480 x 740) with SDL's software renderer and the
// offscreen video driver: 500 world sprites, a full menu canvas, and both together. The figure is
// the per-frame draw (world, canvas, text) plus the present.
//
// MidRun: a frame of a real run of "Mapa1" with 150 zombies in play and the HUD, as a windowed
// game without a GPU draws it (software), target <= 8 ms; and the same frame drawn as the GPU path
// batches it, for its draw calls ("gpuBatches") and vertices, which should not grow with sprites.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "content/ArtSprites.h"
#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "enemies/GeneracionEnemigos.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "platform/ui/UiSystem.h"
#include "player/CharacController.h"
#include "run/Pull.h"

namespace lapida {
namespace {

using ui::Place;

struct Scene {
    Engine engine{7};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    Renderer renderer{engine, [] {
                          RendererOptions o;
                          o.headless = true;
                          o.software = true;
                          o.drawEveryFrame = false;
                          return o;
                      }()};
    UiSystem ui{engine};
    GameObject* world = nullptr;
    GameObject* menu = nullptr;

    Scene() {
        Log::setConsoleLevel(LogKind::Warning);
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&renderer);
        renderer.setSprites(content::artSprites());
        buildWorld();
        buildMenu();
        engine.runFrame(1.0f / 60);
    }

    // 500 actors, pick-ups and bullets scattered over the view, a third of them turned.
    void buildWorld() {
        GameObject& cam = engine.createObject("Main Camera");
        cam.addComponent<Camera>().orthographicSize = 740.0f / 128.0f;
        world = &engine.createObject("World");
        const char* kinds[] = {
            "zombie_walk_0", "zombie_walk_2", "ranged_walk_1", "character_walk_0", "bullet_normal",
            "bullet_enemy",  "pickup_medkit", "pickup_clock",  "tombstone",        "explosion_2"};
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-11.5f, 11.5f), y(-5.7f, 5.7f), turn(0, 360);
        for (int i = 0; i < 500; ++i) {
            GameObject& o = engine.createObject("Sprite " + std::to_string(i), world);
            o.transform().setPosition(Vec3{x(rng), y(rng), 0});
            if (i % 3 == 0) o.transform().setRotation(turn(rng));
            o.addComponent<SpriteRenderer>(kinds[i % 10], i % 4);
        }
    }

    // A main-menu page at its busiest: tab bar, the upgrade grid with prices, a leaderboard,
    // coin counters and settings controls — about 120 graphics and 70 labels.
    void buildMenu() {
        menu = &ui::makeCanvas(engine, "Canvas");
        ui::makeImage(*menu, "Background", Place::fill(0), "", {0.1f, 0.1f, 0.14f, 0.6f});
        GameObject& tabs =
            ui::makeImage(*menu, "Tabs", Place::at({0, 0.5f}, {0, 0}, {150, 740}), "panel");
        const char* tabNames[] = {"Inicio", "Mapas", "Rankings", "Equipo", "Tienda"};
        for (int i = 0; i < 5; ++i)
            ui::makeButton(tabs, tabNames[i],
                           Place::at({0.5f, 1}, {0, -80.0f - i * 130}, {130, 110}), tabNames[i],
                           20);
        GameObject& page =
            ui::makeImage(*menu, "Page", Place::at({0, 0}, {160, 10}, {900, 720}), "panel");
        page.getComponent<RectTransform>()->pivot = {0, 0};
        ui::makeText(page, "Title", Place::at({0.5f, 1}, {0, -40}, {800, 60}), "Equipamiento", 44);
        for (int b = 0; b < 7; ++b)
            for (int k = 0; k < 4; ++k) {
                GameObject& btn = ui::makeButton(
                    page, "Mejora",
                    Place::at({0, 1}, {80.0f + k * 200, -120.0f - b * 80}, {180, 70}),
                    "B" + std::to_string(k + 1), 22);
                ui::makeText(btn, "Precio", Place::at({0.5f, 0}, {0, -2}, {160, 24}),
                             std::to_string(100 * (b + k + 1)), 16);
                ui::makeImage(btn, "Moneda", Place::at({0, 0.5f}, {20, 0}, {26, 26}), "icon_coin");
            }
        GameObject& board =
            ui::makeImage(*menu, "Ranking", Place::at({1, 0.5f}, {-10, 0}, {400, 720}), "panel");
        board.getComponent<RectTransform>()->pivot = {1, 0.5f};
        for (int r = 0; r < 8; ++r) {
            float yy = -70.0f - r * 60;
            ui::makeText(board, "UsernameText", Place::at({0, 1}, {100, yy}, {180, 40}),
                         "Jugador " + std::to_string(r + 1), 20);
            ui::makeText(board, "PuntuationText", Place::at({0, 1}, {250, yy}, {100, 40}),
                         std::to_string(9000 - r * 700), 20);
            ui::makeText(board, "TimeText", Place::at({0, 1}, {345, yy}, {90, 40}),
                         std::to_string(12 - r) + "min 05s", 16);
        }
        ui::makeSlider(board, "Volumen", Place::at({0.5f, 0}, {0, 120}, {320, 40}), 0, 1, 0.6f);
        ui::makeDropdown(board, "Idioma", Place::at({0.5f, 0}, {0, 60}, {320, 50}),
                         {"Español", "English"});
        ui::makeImage(*menu, "Monedas", Place::at({1, 1}, {-300, -30}, {48, 48}), "icon_coin");
        ui::makeText(*menu, "Contador", Place::at({1, 1}, {-220, -30}, {120, 48}), "12500", 30);
    }
};

std::unique_ptr<Scene> gScene;
Scene& scene() {
    if (!gScene) gScene = std::make_unique<Scene>();
    return *gScene;
}

void frameWith(benchmark::State& state, bool world, bool menu) {
    Scene& s = scene();
    s.world->setActive(world);
    s.menu->setActive(menu);
    s.renderer.drawFrame();  // warm the text cache
    for (auto _ : state) {
        s.renderer.drawFrame();
        s.renderer.present();
    }
    const DrawStats& st = s.renderer.lastStats();
    state.counters["sprites"] = st.sprites;
    state.counters["quads"] = st.quads;
    state.counters["batches"] = st.batches;
    state.counters["texts"] = st.texts;
    state.SetLabel("software, 1480x740");
}

void BM_Frame500SpritesAndMenu(benchmark::State& state) {
    frameWith(state, true, true);
}
void BM_Frame500Sprites(benchmark::State& state) {
    frameWith(state, true, false);
}
void BM_FrameMenuCanvas(benchmark::State& state) {
    frameWith(state, false, true);
}
void BM_FrameEmpty(benchmark::State& state) {
    frameWith(state, false, false);
}

// A run of Mapa1 with the horde kept at `zombies`, stepped until the map is busy.
struct MidRun {
    Engine engine{11};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    Renderer renderer{engine, [] {
                          RendererOptions o;
                          o.headless = true;
                          o.software = true;
                          o.drawEveryFrame = false;
                          o.width = 1480;
                          o.height = 740;
                          return o;
                      }()};
    UiSystem ui{engine};  // after the renderer: it draws as one of its layers
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;

    explicit MidRun(int zombies) {
        Log::setConsoleEnabled(false);
        Application::setDataDir("/tmp/lapida-bench-render");
        PathServiceHost::defaultMode = PathServiceMode::Deterministic;
        engine.addSystem(&input);
        engine.addSystem(&ui);
        engine.addSystem(&renderer);
        engine.addSystem(&physics);
        engine.addSystem(&physics3d);
        renderer.setSprites(content::artSprites());
        content::registerScenes(engine);
        content::createProfile(engine, std::nullopt);
        engine.loadScene("Mapa1");
        for (int i = 0; i < 600; ++i) {
            engine.runFrame(1.0f / 60);
            // Kept alive: a mid-run frame, not the revive panel.
            if (GameObject* pj = engine.find("Personaje(Clone)"))
                if (auto* c = pj->getComponent<CharacController>()) c->health = c->maximo;
            if (Pull* pull = engine.findObjectOfType<Pull>()) {
                pull->maxNumEsque = std::max(pull->maxNumEsque, zombies);
                auto* gen = engine.findObjectOfType<GeneracionEnemigos>();
                for (int k = 0;
                     gen && k < 4 && static_cast<int>(pull->esqueUsados.size()) < zombies; ++k)
                    if (auto spot = gen->elegirSitio(gen->rangoEnemigo); !spot.blocked)
                        pull->sacarPullEsque(spot.pos, gen->getRotation(spot.pos));
            }
        }
    }
};

void BM_MidRunMapa1(benchmark::State& state) {
    gScene.reset();  // one engine at a time
    MidRun run(static_cast<int>(state.range(0)));
    Pull* pull = run.engine.findObjectOfType<Pull>();
    run.renderer.drawFrame();  // warm the text cache
    const long long allocs0 = heapAllocations();
    for (auto _ : state) {
        run.renderer.drawFrame();
        run.renderer.present();
    }
    const double allocs = static_cast<double>(heapAllocations() - allocs0);
    if (const char* shot = std::getenv("LAPIDA_BENCH_SCREENSHOT"))
        run.renderer.saveScreenshot(shot);
    const DrawStats soft = run.renderer.lastStats();
    // The same frame without the cached map, interleaved with it so both see the same machine.
    double withCache = 0, without = 0;
    for (int round = 0; round < 6; ++round)
        for (bool cache : {true, false}) {
            run.renderer.setCacheStaticWorld(cache);
            run.renderer.drawFrame();  // a fresh cache draws its chunks first
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 10; ++i) {
                run.renderer.drawFrame();
                run.renderer.present();
            }
            const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            (cache ? withCache : without) += dt.count();
        }
    run.renderer.setCacheStaticWorld(true);
    run.renderer.setBatchAsGpu(true);
    run.renderer.drawFrame();
    const DrawStats gpu = run.renderer.lastStats();
    run.renderer.setBatchAsGpu(false);
    state.counters["zombies"] = pull ? static_cast<double>(pull->esqueUsados.size()) : 0;
    state.counters["sprites"] = soft.sprites;
    state.counters["softwareCalls"] = soft.batches;
    state.counters["mapChunks"] = soft.chunks;
    state.counters["gpuBatches"] = gpu.batches;
    state.counters["gpuVertices"] = gpu.vertices;
    state.counters["texts"] = soft.texts;
    state.counters["allocsPerFrame"] = allocs / static_cast<double>(state.iterations());
    state.counters["uncachedOverCached"] = without / withCache;
    state.SetLabel("Mapa1 mid-run with HUD, software, 1480x740");
}

// The same frame while the camera sweeps the map at 6 units a second (faster than the player
// runs), so the cached map keeps drawing the chunks that come into view.
void BM_MidRunMapa1Panning(benchmark::State& state) {
    gScene.reset();
    MidRun run(static_cast<int>(state.range(0)));
    Camera* cam = Camera::main();
    const Vec3 home = cam->transform().position();
    run.renderer.drawFrame();
    Vec2 step{0.1f, 0.05f}, off{};
    for (auto _ : state) {
        off += step;
        if (std::fabs(off.x) > 6) step.x = -step.x;
        if (std::fabs(off.y) > 3) step.y = -step.y;
        cam->transform().setPosition(home + Vec3{off, 0});
        run.renderer.drawFrame();
        run.renderer.present();
    }
    cam->transform().setPosition(home);
    state.counters["mapChunks"] = run.renderer.lastStats().chunks;
    state.SetLabel("Mapa1 mid-run with HUD, camera moving, software, 1480x740");
}

BENCHMARK(BM_Frame500SpritesAndMenu)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame500Sprites)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrameMenuCanvas)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrameEmpty)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MidRunMapa1)
    ->ArgName("zombies")
    ->Arg(150)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_MidRunMapa1Panning)
    ->ArgName("zombies")
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
}  // namespace lapida

BENCHMARK_MAIN();
