#include "replay/RunRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Random.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/services/MobileAds.h"
#include "platform/settings/AtomicFile.h"
#include "platform/ui/Button.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"
#include "run/RunStateHash.h"

namespace lapida {

RunRecorder* RunRecorder::current = nullptr;

namespace {
constexpr std::size_t kKept = 20;
}

RunRecorder::RunRecorder(Engine& engine, std::filesystem::path file, std::filesystem::path keepDir)
    : engine_(engine), mode_(Mode::Record), file_(std::move(file)), keepDir_(std::move(keepDir)) {
    engine_.sceneBuilding.subscribe(this, [this](const SceneInfo& i) { onSceneBuilding(i); });
    current = this;
    Button::clickObserver = &RunRecorder::observeClick;
    services::MobileAds::closeObserver = [] {
        if (current && current->mode_ == Mode::Record && current->inRun_) current->adClosed_ = true;
    };
    active = this;
}

RunRecorder::RunRecorder(Engine& engine, Replay replay)
    : engine_(engine), mode_(Mode::Replay), current_(std::move(replay)) {
    engine_.sceneBuilding.subscribe(this, [this](const SceneInfo& i) { onSceneBuilding(i); });
    current = this;
    // An ad closes as it did in the run, whether this game draws ads or not: a player who closed
    // one by hand saw it drawn, and it stays until the recorded close; a run that recorded no
    // close had it close itself once paid (undrawn, or drawn with self-closing ads), and so does
    // its replay, in a window too.
    const bool closedByHand = std::any_of(current_.frames.begin(), current_.frames.end(),
                                          [](const ReplayFrame& f) { return f.adClosed; });
    savedAdHook_ = services::MobileAds::drawHook();
    services::MobileAds::setDrawHook(closedByHand
                                         ? [](const services::AdOverlayView&) {}
                                         : std::function<void(const services::AdOverlayView&)>{});
}

RunRecorder::~RunRecorder() {
    engine_.sceneBuilding.unsubscribe(this);
    if (current == this) current = nullptr;
    if (Button::clickObserver == &RunRecorder::observeClick) Button::clickObserver = nullptr;
    if (mode_ == Mode::Record) services::MobileAds::closeObserver = nullptr;
    if (mode_ == Mode::Replay) services::MobileAds::setDrawHook(std::move(savedAdHook_));
    if (active == this) active = nullptr;
    deliver({});
}

void RunRecorder::deliver(const std::string& replay) {
    // A request made while delivering waits for the next frame.
    std::vector<Delivery> now;
    now.swap(requests_);
    for (auto& done : now) done(replay);
}

void RunRecorder::observeClick(Button& b) {
    if (current && current->mode_ == Mode::Record && current->inRun_)
        current->clicks_.push_back(b.gameObject().name());
}

std::uint64_t RunRecorder::tuningHash() {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    if (const TablaTienda* t =
            ObtencionDatosTienda::Instance ? &ObtencionDatosTienda::Instance->dataDic : nullptr)
        for (const auto& [key, cells] : *t) {  // a std::map: always the same order
            mix(key);
            for (const auto& c : cells) mix(c);
        }
    return h;
}

void RunRecorder::onSceneBuilding(const SceneInfo& info) {
    if (!content::isMapScene(info.name)) return;
    if (mode_ == Mode::Record) {
        current_ = Replay{};
        current_.scene = info.name;
        current_.random = Random::shared().state();
        adClosed_ = false;
        if (DatosJugador::Dj) current_.profile = content::profileFields(*DatosJugador::Dj);
        current_.tuningHash = tuningHash();
        const Engine::Clock c = engine_.clock();
        current_.startTime = c.gameTime;
        current_.startRealTime = c.realTime;
        current_.startFixedPhase = c.fixedAccumulator;
        clicks_.clear();
        beginRun();
    } else if (!inRun_ && !finished_ && info.name == current_.scene) {
        // The run starts from the random state the recorded one started from.
        Random::shared().setState(current_.random);
        // And from its clocks: a run begun after a menu is some seconds and part of a fixed
        // step into the launch, and its timers and steps fall accordingly.
        if (current_.startTime && current_.startRealTime && current_.startFixedPhase)
            engine_.setClock(
                {*current_.startTime, *current_.startRealTime, *current_.startFixedPhase});
        if (tuningHash() != current_.tuningHash)
            Log::warning(
                "replay: this game's tuning table differs from the recorded run's; the replay may "
                "part from it");
        next_ = 0;
        beginRun();
    }
}

void RunRecorder::beginRun() {
    inRun_ = true;
    ++runNumber_;
    runStart_ = engine_.time();
    runStartFrame_ = engine_.frameCount();
}

void RunRecorder::sceneUnloading() {
    if (inRun_) endRun();  // the run's objects are still there: its last state is hashed now
}

void RunRecorder::stop() {
    if (inRun_) endRun();
}

void RunRecorder::endRun() {
    inRun_ = false;
    std::uint64_t hash = runStateHash(engine_);
    long long frames = engine_.frameCount() - runStartFrame_;
    double seconds = engine_.time() - runStart_;
    if (!firstHash_) {
        firstHash_ = hash;
        firstFrames_ = frames;
        firstSeconds_ = seconds;
    }
    if (mode_ == Mode::Replay) {
        finished_ = true;
        if (hash != current_.finalHash)
            Log::warning("replay: the run ended on another state than the recorded one");
        return;
    }
    current_.finalHash = hash;
    current_.seconds = seconds;
    current_.points = puntuacionEscena::pE ? puntuacionEscena::pE->puntos : 0;
    lastEncoded_ = current_.encode();
    const std::string& encoded = lastEncoded_;
    deliver(encoded);  // a report of an error in the run's last frame gets the whole run
    if (!file_.empty()) {
        std::string why;
        if (!writeFileAtomically(file_, encoded, &why))
            Log::error("replay: cannot write " + file_.string() + ": " + why);
        file_.clear();  // the first run only
    }
    keep(encoded, current_.scene);
}

std::string RunRecorder::lastRecordedRun() {
    return current && current->mode_ == Mode::Record ? current->lastEncoded_ : std::string();
}

void RunRecorder::keep(const std::string& encoded, const std::string& scene) {
    if (keepDir_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(keepDir_, ec);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string name =
        "run-" +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + "-" +
        scene + ".replay";
    std::string why;
    if (!writeFileAtomically(keepDir_ / name, encoded, &why)) {
        Log::warning("replay: cannot keep the run's replay: " + why);
        return;
    }
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(keepDir_, ec))
        if (e.path().extension() == ".replay") kept.push_back(e.path());
    std::sort(kept.begin(), kept.end());
    for (std::size_t i = 0; i + kKept < kept.size(); ++i) fs::remove(kept[i], ec);
}

float RunRecorder::nextDt(float fallback) const {
    if (mode_ == Mode::Replay && inRun_ && next_ < current_.frames.size())
        return current_.frames[next_].dt;
    return fallback;
}

void RunRecorder::frameStart() {
    if (!requests_.empty()) {
        if (mode_ == Mode::Record && inRun_) {
            // The run up to the frame just over, ending on the state it left: what a replay of
            // these frames ends on.
            Replay sofar = current_;
            sofar.finalHash = runStateHash(engine_);
            sofar.seconds = engine_.time() - engine_.deltaTime() - runStart_;
            sofar.points = puntuacionEscena::pE ? puntuacionEscena::pE->puntos : 0;
#ifdef __EMSCRIPTEN__
            deliver(sofar.encode());  // the browser build has no threads
#else
            // Packing a long run takes longer than a frame (a quarter of an hour: about 0.3 s), so
            // it is done beside the game and handed back at the start of a later frame.
            auto waiting = std::make_shared<std::vector<Delivery> >(std::move(requests_));
            requests_.clear();
            encoders_.push_back(std::async(std::launch::async, [sofar = std::move(sofar), waiting] {
                auto bytes = std::make_shared<const std::string>(sofar.encode());
                postToMainThread([waiting, bytes] {
                    for (auto& done : *waiting) done(*bytes);
                });
            }));
#endif
        } else {
            deliver({});
        }
    }
    std::erase_if(encoders_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!inRun_) return;
    if (std::getenv("LAPIDA_REPLAY_TRACE"))
        std::fprintf(stderr, "trace %lld %016llx\n", engine_.frameCount() - runStartFrame_,
                     static_cast<unsigned long long>(runStateHash(engine_)));
    auto* mov = engine_.findObjectOfType<DynamicJoystick>();
    auto* aim = engine_.findObjectOfType<FixedJoystick>();
    if (mode_ == Mode::Record) {
        ReplayFrame f;
        f.dt = engine_.unscaledDeltaTime();
        Vec2 m = mov ? mov->direction() : Vec2{}, a = aim ? aim->direction() : Vec2{};
        f.move[0] = quantizeAxis(m.x);
        f.move[1] = quantizeAxis(m.y);
        f.aim[0] = quantizeAxis(a.x);
        f.aim[1] = quantizeAxis(a.y);
        // The run reads the stored value, not the finer one it came from.
        setMove_ = Vec2{axisValue(f.move[0]), axisValue(f.move[1])};
        setAim_ = Vec2{axisValue(f.aim[0]), axisValue(f.aim[1])};
        if (mov) mov->setOverride(setMove_);
        if (aim) aim->setOverride(setAim_);
        f.touches = static_cast<std::uint8_t>(std::clamp(Input::touchCount(), 0, 255));
        f.back = Input::backPressed();
        f.clicks = std::move(clicks_);
        clicks_.clear();
        f.adClosed = adClosed_;
        adClosed_ = false;
        current_.frames.push_back(std::move(f));
        return;
    }
    if (next_ >= current_.frames.size()) {
        endRun();
        return;
    }
    const ReplayFrame& f = current_.frames[next_++];
    if (mov) mov->setOverride(Vec2{axisValue(f.move[0]), axisValue(f.move[1])});
    if (aim) aim->setOverride(Vec2{axisValue(f.aim[0]), axisValue(f.aim[1])});
    Input::setExtraTouches(f.touches);
    if (f.adClosed) services::MobileAds::pressClose();
    for (const std::string& name : f.clicks)
        if (GameObject* o = engine_.find(name))
            if (auto* b = o->getComponent<Button>()) b->click();
    if (next_ == current_.frames.size()) finished_ = true;
}

void RunRecorder::frameEnd() {
    if (mode_ == Mode::Record) {
        // Give the sticks back to the fingers (or the bot) for the next frame.
        auto release = [](Joystick* j, std::optional<Vec2>& mine) {
            if (j && mine && j->overrideDirection() == mine) j->setOverride(std::nullopt);
            mine.reset();
        };
        release(engine_.findObjectOfType<DynamicJoystick>(), setMove_);
        release(engine_.findObjectOfType<FixedJoystick>(), setAim_);
        return;
    }
    // The back key is injected a frame ahead: injected keys arrive at the next frame's start.
    if (inRun_ && next_ < current_.frames.size()) {
        static bool held = false;
        bool want = current_.frames[next_].back;
        if (want != held) {
            Input::injectKey(Key::Escape, want);
            held = want;
        }
    }
}

}  // namespace lapida
