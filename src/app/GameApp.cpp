#include "app/GameApp.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "app/Bot.h"
#include "app/RunSummary.h"
#include "replay/RunRecorder.h"
#include "content/ArtSprites.h"
#include "content/AdsStart.h"
#include "content/Bootstrap.h"
#include "content/BugReporterStart.h"
#include "content/LocalizationStart.h"
#include "content/TuningTableStart.h"
#include "content/menu/MenuPages.h"
#include "content/Scenes.h"
#include "content/audio/SoundLibrary.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MainLoop.h"
#include "platform/input/Input.h"
#include "platform/log/CrashHandler.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/OnlineServices.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/render/Renderer.h"
#include "platform/settings/AtomicFile.h"
#include "platform/settings/DeviceStore.h"
#include "platform/settings/Settings.h"
#include "platform/ui/UiSystem.h"
#include "pickups/puntuacionEscena.h"
#include "profile/RecordsPendientes.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida {

bool parseWindowSize(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoi(s);
        return out >= 64 && out <= 16384;
    };
    int w = 0, h = 0;
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

int runGame(const AppOptions& options) {
    AppOptions opt = options;
    // A replay starts where its run started: that map, seed and profile, no bot.
    std::optional<Replay> replay;
    if (!opt.replay.empty()) {
        std::string error;
        auto bytes = readWholeFile(opt.replay);
        if (bytes) replay = Replay::decode(*bytes, error);
        if (!replay) {
            std::cerr << "lapida: " << opt.replay << ": " << (bytes ? error : "cannot be read") << "\n";
            return 2;
        }
        opt.scene = replay->scene;
        opt.seed = replay->random.seed;
        opt.bot = false;
    }
    LogKind level = LogKind::Info;
    Log::parseLevel(opt.logLevel, level);
    Log::setConsoleLevel(level);
    if (!opt.dataDir.empty()) Application::setDataDir(opt.dataDir);
    content::setStartPage(opt.menuPage);
    if (!opt.lang.empty())
        Application::overrideSystemLanguage(opt.lang == "es" ? SystemLanguage::Spanish : SystemLanguage::Other);
    Settings::shared().open(Application::dataDir() / "settings.json");
    DeviceStore::shared().open(Application::dataDir() / "device.json");
    // A crash leaves its record beside the pending bug reports; the next launch posts it.
    CrashHandler::install(Application::dataDir() / "crash-report.txt");
    // The last tuning table that arrived, and the packed one, for a start without the server.
    ObtencionDatosTienda::copiaPorDefecto = Application::dataDir() / "tuning-table.txt";
    ObtencionDatosTienda::empaquetadoPorDefecto = Application::assetsDir() / "online" / "tuning-table.json";

    Engine engine(opt.seed);

    // Input, interface and drawing, in frame order. Input comes first; the interface takes the
    // input's pointer events and draws as a renderer layer, so it is made after both.
    InputSystem input(engine, InputSystem::Options{.readDevices = !opt.headless});
    RendererOptions video;
    video.headless = opt.headless;
    video.width = opt.windowWidth;
    video.height = opt.windowHeight;
    video.drawEveryFrame = !opt.headless;  // headless draws only for --screenshot
    Renderer renderer(engine, video);
    if (!renderer.ready() && !opt.headless) {
        std::cerr << "lapida: " << renderer.error() << " (use --headless on a machine without a display)\n";
        return 1;
    }
    renderer.setSpriteProvider(content::artSprites);
    UiSystem ui(engine);
    engine.addSystem(&input);
    engine.addSystem(&ui);
    engine.addSystem(&renderer);

    // 2D physics and the 3D wall-test world step in every fixed step.
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    engine.addSystem(&physics);
    engine.addSystem(&physics3d);

    // Headless never opens a sound device; windowed falls back to silence when none opens.
    AudioSystem audio(engine, AudioSystem::openBackend(!opt.headless));
    audio.setClipSource([](std::string_view name) -> std::shared_ptr<const AudioClip> {
        if (!synth::SoundLibrary::find(name)) return nullptr;
        synth::PcmClip pcm = synth::SoundLibrary::make(name);
        return std::make_shared<const AudioClip>(
            AudioClip{std::move(pcm.samples), pcm.channels, pcm.sampleRate});
    });
    if (!opt.headless)  // synthesised and converted now, not on a first shot mid-game
        for (const synth::SoundInfo& s : synth::SoundLibrary::names()) audio.preload(s.name);
    content::registerScenes(engine);
    std::string first = opt.scene.empty() ? content::firstSceneName() : opt.scene;
    if (engine.sceneIndex(first) < 0) {
        std::cerr << "Unknown scene '" << first << "'. Known scenes:";
        for (auto& n : engine.sceneNames()) std::cerr << " " << n;
        std::cerr << "\n";
        return 2;
    }
    // Profile fields shape a direct start only: the start-up scene plays the device's and the
    // backend's profile, and would quietly drop the file's.
    if (!opt.profile.empty() && !replay && first == content::firstSceneName()) {
        std::cerr
            << "lapida: --profile needs --scene: the normal start plays the player's own profile\n";
        return 2;
    }

    // The backend (embedded unless an address is given), the ads stand-in's frame step.
    std::unique_ptr<services::OnlineServices> online;
    try {
        online = std::make_unique<services::OnlineServices>(services::OnlineOptions{
            opt.backend, Application::dataDir(), Application::assetsDir() / "online", "LAPIDA"});
        online->attach(engine);
        // Windowed, an ad is a page the player closes; headless ads close themselves once paid.
        if (!opt.headless) services::AdOverlay::install(engine);
    } catch (const std::exception& e) {
        Log::error(std::string("Online services could not start: ") + e.what());
    }

    // Every screen's texts, for every scene the game starts in.
    content::createLocalization(engine);

    // Every run computes its paths in the frame, in request order, windowed play too: a run is
    // then a function of its seed, map, profile and inputs, so any kept replay (and a record the
    // server checks by replaying it) plays back exactly. The horde benchmark measures this cost.
    PathServiceHost::defaultMode = PathServiceMode::Deterministic;
    if (replay) {
        opt.profile = (Application::dataDir() / "replay-profile.json").string();
        if (!writeFileAtomically(opt.profile, replay->profile.dump())) {
            std::cerr << "lapida: cannot write " << opt.profile << "\n";
            return 2;
        }
    }

    // A direct start in a scene gets what the start-up scene would have left alive.
    if (first != content::firstSceneName()) {
        try {
            content::createProfile(engine, opt.profile.empty() ? std::nullopt
                                                               : std::optional<std::filesystem::path>(opt.profile));
            content::createBugReporter(engine);
            content::waitForTuningTable(engine, content::createTuningTableFetcher(engine));
            content::createAdsController(engine);
        } catch (const std::exception& e) {
            std::cerr << "lapida: " << e.what() << "\n";
            return 2;
        }
    }
    // Records a past launch could not deliver go out once a session exists.
    RecordsPendientes::instalar(engine);
    engine.loadScene(first);

    std::unique_ptr<Bot> bot;
    if (opt.bot) {
        bot = std::make_unique<Bot>(opt.seed, opt.seconds.has_value());
        engine.addSystem(bot.get());
    }
    // Every run is recorded (the last 20 kept in the data folder), or one is played back.
    std::unique_ptr<RunRecorder> recorder =
        replay ? std::make_unique<RunRecorder>(engine, std::move(*replay))
               : std::make_unique<RunRecorder>(engine, opt.record, Application::dataDir() / "replays");
    engine.addSystem(recorder.get());  // after the bot: it takes what the bot has set
    const bool replaying = !opt.replay.empty();
    RunSummary summary;
    const long long firstFrame = engine.frameCount();  // frames of the start-up wait are not the run's

    const float step = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    auto frame = [&]() -> bool {
        if (engine.quitRequested()) return false;
        float dt = step;
        auto begin = std::chrono::steady_clock::now();
        if (!opt.headless) {
            dt = std::chrono::duration<float>(begin - last).count();
            last = begin;
        }
        engine.runFrame(recorder->nextDt(dt));
        summary.addFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        summary.observe();
        if (replaying && recorder->finished()) return false;
        // --record keeps one run: the program ends with it, as its replay will.
        if (!opt.record.empty() && recorder->stateHash()) return false;
        if (opt.frames && engine.frameCount() - firstFrame >= *opt.frames) return false;
        if (opt.seconds && engine.time() >= *opt.seconds) return false;
        // Without a time limit the bot's game is over once its results are on screen; with one it
        // plays again until the time is up.
        if (opt.bot && !opt.seconds && engine.activeScene().name == "GameOver" && !puntuacionEscena::pE) return false;
        if (!opt.headless && !mainLoopIsBrowser()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Headless frames outrun any network answer: while the start-up waits on the backend they
        // keep to real time, so "--seconds 5" gives the login five real seconds to reach the menu.
        if (opt.headless && engine.activeScene().name == content::firstSceneName() &&
            net::HttpClient::shared().inFlight() > 0)
            std::this_thread::sleep_until(begin + std::chrono::duration<double>(step));
        return true;
    };
    auto done = [&] {
        if (!opt.screenshot.empty()) renderer.saveScreenshot(opt.screenshot);
        recorder->stop();
        engine.removeSystem(recorder.get());
        if (opt.bot || replaying) {
            if (bot) engine.removeSystem(bot.get());
            double seconds = engine.time();
            long long frames = engine.frameCount() - firstFrame;
            // A recorded or replayed run is told by its own frames and time, so the two compare.
            if ((replaying || !opt.record.empty()) && recorder->stateHash()) {
                summary.setStateHash(*recorder->stateHash());
                seconds = recorder->runSeconds();
                frames = recorder->runFrames();
            }
            std::cout << summary.json(first, opt.seed, seconds, frames) << std::endl;
        }
    };
    runMainLoop(frame, done);
    return Log::errorCount() > 0 ? 1 : 0;
}

}  // namespace lapida
