#include "app/GameApp.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "content/Scenes.h"
#include "content/audio/SoundLibrary.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace lapida {

int runGame(const AppOptions& opt) {
    LogKind level = LogKind::Info;
    Log::parseLevel(opt.logLevel, level);
    Log::setConsoleLevel(level);
    if (!opt.dataDir.empty()) Application::setDataDir(opt.dataDir);
    Settings::shared().open(Application::dataDir() / "settings.json");

    Engine engine(opt.seed);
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
    engine.loadScene(first);

    const float step = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    while (!engine.quitRequested()) {
        float dt = step;
        if (!opt.headless) {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine.runFrame(dt);
        if (opt.frames && engine.frameCount() >= *opt.frames) break;
        if (opt.seconds && engine.time() >= *opt.seconds) break;
        if (!opt.headless) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Log::errorCount() > 0 ? 1 : 0;
}

}  // namespace lapida
