#include "replay/ReplayCheck.h"

#include <cstdio>

#include "content/AdsStart.h"
#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "content/TuningTableStart.h"
#include "core/RunStats.h"
#include "pickups/puntuacionEscena.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/services/MobileAds.h"
#include "platform/ui/UiSystem.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"
#include "replay/RunRecorder.h"
#include "run/MenuPausa.h"

namespace lapida {

namespace {

// The ads stand-in's clock, as the online services tick it in the game (nothing is drawn, so a
// shown ad closes itself once paid, as in any headless run).
class AdsTick : public EngineSystem {
  public:
    explicit AdsTick(Engine& e) : engine_(e) {}
    void frameStart() override { services::MobileAds::tick(engine_.unscaledDeltaTime()); }

  private:
    Engine& engine_;
};

std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

struct HeadlessGame::Impl {
    explicit Impl(std::uint64_t seed) : engine(seed) {}
    // What this game sets for itself and gives back (tests run many games in one process).
    PathServiceMode pathMode = PathServiceHost::defaultMode;
    std::filesystem::path copia = ObtencionDatosTienda::copiaPorDefecto;
    std::filesystem::path empaquetado = ObtencionDatosTienda::empaquetadoPorDefecto;
    Engine engine;
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    PhysicsWorld2D physics;
    PhysicsWorld3D physics3d;
    AudioSystem audio{engine, nullptr};
    AdsTick ads{engine};
    std::unique_ptr<RunRecorder> recorder;
};

HeadlessGame::HeadlessGame(std::uint64_t seed, const std::filesystem::path& tuningTable,
                           const nlohmann::json* profile) {
    impl_ = std::make_unique<Impl>(seed);
    PathServiceHost::defaultMode = PathServiceMode::Deterministic;
    Physics2D::resetCollisionMatrix();
    RunStats::reset();
    MenuPausa::isPaused = false;
    services::MobileAds::reset();
    Engine& e = impl_->engine;
    e.addSystem(&impl_->input);
    e.addSystem(&impl_->ui);
    e.addSystem(&impl_->physics);
    e.addSystem(&impl_->physics3d);
    e.addSystem(&impl_->ads);
    content::registerScenes(e);
    GameObject& p = content::createProfile(e, std::nullopt);
    if (profile) {
        auto* dj = p.getComponent<DatosJugador>();
        dj->usarAlmacenDelJuego = false;  // a replayed profile never becomes anyone's
        content::applyProfileFields(*dj, *profile, "the replay's profile");
    }
    // No backend here: the fetch fails at once and the table comes from the file.
    ObtencionDatosTienda::copiaPorDefecto = tuningTable;
    ObtencionDatosTienda::empaquetadoPorDefecto =
        Application::assetsDir() / "online" / "tuning-table.json";
    content::waitForTuningTable(e, content::createTuningTableFetcher(e), 5);
    content::createAdsController(e);
}

HeadlessGame::~HeadlessGame() {
    if (impl_->recorder) impl_->engine.removeSystem(impl_->recorder.get());
    services::MobileAds::reset();
    Physics2D::resetCollisionMatrix();
    PathServiceHost::defaultMode = impl_->pathMode;
    ObtencionDatosTienda::copiaPorDefecto = impl_->copia;
    ObtencionDatosTienda::empaquetadoPorDefecto = impl_->empaquetado;
}

Engine& HeadlessGame::engine() {
    return impl_->engine;
}
RunRecorder& HeadlessGame::recorder() {
    return *impl_->recorder;
}

void HeadlessGame::start(const std::string& scene, std::unique_ptr<RunRecorder> recorder) {
    impl_->recorder = std::move(recorder);
    impl_->engine.addSystem(impl_->recorder.get());
    impl_->engine.loadScene(scene);
}

double HeadlessGame::points() const {
    return puntuacionEscena::pE ? puntuacionEscena::pE->puntos : 0;
}
double HeadlessGame::seconds() const {
    return puntuacionEscena::pE ? puntuacionEscena::pE->tiempo : 0;
}

nlohmann::json ReplayCheck::json() const {
    if (!error.empty()) return {{"error", error}};
    return {{"scene", scene},
            {"frames", frames},
            {"points", points},
            {"seconds", seconds},
            {"stateHash", hex(stateHash)},
            {"recordedHash", hex(recordedHash)},
            {"recordedPoints", recordedPoints},
            {"tuningMatches", tuningMatches}};
}

ReplayCheck checkReplay(const Replay& replay, const std::filesystem::path& tuningTable) {
    ReplayCheck out;
    out.scene = replay.scene;
    out.recordedHash = replay.finalHash;
    out.recordedPoints = replay.points;
    if (!content::isMapScene(replay.scene)) {
        out.error = "'" + replay.scene + "' is not a map";
        return out;
    }
    try {
        HeadlessGame g(replay.random.seed, tuningTable, &replay.profile);
        // The recorder keeps an ad on screen until a recorded close by hand, as the player saw it.
        out.tuningMatches = RunRecorder::tuningHash() == replay.tuningHash;
        g.start(replay.scene, std::make_unique<RunRecorder>(g.engine(), replay));
        const float step = 1.0f / 60.0f;
        // The frames the replay holds, and one to build the scene: nothing runs longer.
        for (std::size_t f = 0; f <= replay.frames.size() + 1 && !g.recorder().finished(); ++f)
            g.engine().runFrame(g.recorder().nextDt(step));
        // The keeper's values as the run ended (its scene unloading), before anything moves on.
        out.points = g.points();
        out.seconds = g.seconds();
        g.recorder().stop();
        out.stateHash = g.recorder().stateHash().value_or(0);
        out.frames = g.recorder().runFrames();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace lapida
