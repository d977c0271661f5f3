// The end of a run: the record submitted when beaten, the coins paid, the results filled in, the
// keeper retired, and the records that could not be sent kept until they are.
#include <unistd.h>

#include <filesystem>

#include "content/GameOverScene.h"
#include "core/Utilities.h"
#include "pickups/GraficoPartida.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/MainThread.h"
#include "platform/net/Base64.h"
#include "platform/services/BackendClient.h"
#include "platform/settings/DeviceStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/RecordsPendientes.h"
#include "replay/RunRecorder.h"
#include "run/ReiniciarNivel.h"
#include "support/FakeBackend.h"
#include "support/GameFixture.h"
#include "tests/server/TestServer.h"

namespace lapida {
namespace {
namespace fs = std::filesystem;

// Minutes are not folded into hours, so 86399 gives 1439 minutes and 59 seconds. Text that isn't a
// number, a negative value or one beyond 32 bits gives the zero text.
TEST(Utilities, TimeFormat) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0min 00s"},   {"65", "1min 05s"}, {"75", "1min 15s"}, {"3600", "60min 00s"},
        {"59", "0min 59s"},  {"86399", "1439min 59s"}, {"abc", "0min 00s"}, {"-5", "0min 00s"},
        {"99999999999", "0min 00s"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(Utilities::FromSecondsToTimeFormat(in), out) << in;
}

class ResultadosTest : public testing::GameFixture {
protected:
    // The queue is shared by the whole process, so each test has to point it at its own store and
    // fakes before a run can end and submit something.
    void SetUp() override {
        GameFixture::SetUp();
        // The process id and the test's name keep test processes that run side by side from
        // sharing one device file.
        dir_ = fs::temp_directory_path() / ("lapida-results-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        store.open(dir_ / "device.json");
        RecordsPendientes& q = RecordsPendientes::shared();
        q.reiniciar(store);
        // Both hooks go through the fixture each time they are called, so a test can flip online
        // halfway and the queue sees it.
        q.backend = [this]() -> services::BackendService* { return &backend; };
        q.listo = [this] { return online; };
        for (const char* m : {"Mapa1", "Mapa2", "GameScene"})
            engine.addScene(m, [this](Engine& e) {
                e.createObject("Puntuacion").addComponent<puntuacionEscena>();
                ++runsBuilt;
            });
        engine.addScene("GameOver", content::buildGameOverScene);
        engine.addScene("MainMenu", [](Engine&) {});
    }
    void TearDown() override {
        RecordsPendientes::shared().usarServiciosDelJuego();  // this fixture's store and fakes go
        fs::remove_all(dir_);
        GameFixture::TearDown();
    }

    /// Plays a run of `points` lasting `seconds` on `scene`, then shows its results.
    void run(const char* scene, int points, float seconds) {
        engine.loadScene(scene);
        // A load happens at the end of a frame, so the first frame builds the scene and the second
        // lets its components start.
        frames(2);
        ASSERT_NE(puntuacionEscena::pE, nullptr);
        puntuacionEscena::pE->sumarPuntos(points);
        puntuacionEscena::pE->tiempo = seconds;
        engine.loadScene("GameOver");
        frames(3);
        EXPECT_EQ(puntuacionEscena::pE, nullptr) << "the keeper is retired after the results";
    }
    // Hidden objects are searched too. A missing object, or one without Text, gives a marker that
    // no expected text matches, so the comparison fails instead of crashing.
    std::string text(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->getComponent<Text>() ? o->getComponent<Text>()->text() : "<none>";
    }
    // Parents count as well: an object switched on under a hidden parent is not active. A missing
    // object also gives false.
    bool active(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }

    fs::path dir_;
    DeviceStore store;
    testing::FakeBackend backend;
    bool online = true;
    int runsBuilt = 0;
};

// The comparison is strict: against a record of 100, a run of 100 sends nothing and one of 101
// sends a call. The profile follows only once the backend has confirmed.
TEST_F(ResultadosTest, OnlyAScoreAboveTheRecordIsSubmittedWithItsWholeSeconds) {
    dj->firstGame = false;
    dj->map1_Puntuation = 100;
    run("Mapa1", 100, 40.0f);
    EXPECT_TRUE(backend.calls.empty()) << "equal to the record";
    EXPECT_FALSE(active("NuevoRecord"));

    // 75.9 seconds are cut to 75, not rounded to 76, both in the call and on the screen.
    run("Mapa1", 101, 75.9f);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].function, "setMap1Record");
    EXPECT_EQ(backend.calls[0].parameter, (nlohmann::json{{"map1_Puntuation", 101}, {"map1_Time", 75}}));
    EXPECT_EQ(text("TiempoSobrevivido"), "Tiempo sobrevivido: 1min 15s");
    EXPECT_EQ(text("PuntuacionConseguida"), "Puntos: 101");
    EXPECT_TRUE(active("NuevoRecord"));
    EXPECT_EQ(dj->map1_Puntuation, 100) << "the profile's record moves only on success";
    // Answering also takes the call off the fake's list, which is why the next run again expects
    // exactly one.
    backend.answer(true);
    EXPECT_EQ(dj->map1_Puntuation, 101);
    EXPECT_EQ(dj->map1_Time, 75);
    EXPECT_FALSE(RecordsPendientes::shared().pendiente(Mapa::map1));

    dj->map2_Puntuation = 5;
    run("Mapa2", 6, 10.2f);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].function, "setMap2Record");
    EXPECT_EQ(backend.calls[0].parameter, (nlohmann::json{{"map2_Puntuation", 6}, {"map2_Time", 10}}));
}

TEST_F(ResultadosTest, TheThirdMapPaysCoinsAndSubmitsNothing) {
    dj->firstGame = false;
    dj->monedas = 10;
    run("GameScene", 40, 30);
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_EQ(dj->monedas, 50);
    EXPECT_EQ(text("PuntuacionFinal"), "+40");
}

// With 10 doubled points owed, a run of 30 pays 2 x 10 for the first ten, 20 for the rest and 350
// for the first game, 390 in all.
TEST_F(ResultadosTest, TheFirstGamePaysTheBonusOnceAndShowsIt) {
    ASSERT_TRUE(dj->firstGame);
    dj->gradoMultiplicador = 2;
    dj->cantidadMultiplicador = 10;
    run("GameScene", 30, 5);
    EXPECT_FALSE(dj->firstGame);
    EXPECT_TRUE(active("RecompensaPrimeraPartida"));
    EXPECT_EQ(dj->monedas, 2 * 10 + 20 + 350);
    EXPECT_EQ(text("PuntuacionFinal"), "+390");

    // The first run used up both the bonus and the doubled points, so the same score now pays a
    // plain 30: 390 + 30 = 420.
    run("GameScene", 30, 5);
    EXPECT_FALSE(active("RecompensaPrimeraPartida"));
    EXPECT_EQ(text("PuntuacionFinal"), "+30");
    EXPECT_EQ(dj->monedas, 420);
}

// The cases are a count larger than the score (100 - 30 leaves 70), no count at all, and one
// smaller than the score, where 20 - 30 stops at 0 instead of going negative.
TEST_F(ResultadosTest, TheMultiplierPanelWidensAndStrikesTheCountOwed) {
    dj->firstGame = false;
    struct Case {
        int owed, points;
        float width;
        bool remaining;
        const char* inicial;
        const char* restante;
    };
    for (Case c : {Case{100, 30, 400, true, "100", "70"}, Case{0, 30, 200, false, "0", "0"},
                   Case{20, 30, 400, true, "20", "0"}}) {
        dj->gradoMultiplicador = c.owed ? 2 : 1;
        dj->cantidadMultiplicador = c.owed;
        run("GameScene", c.points, 5);
        GameObject* panel = engine.findIncludingInactive("DuplicadorPanel");
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->getComponent<RectTransform>()->sizeDelta.x, c.width) << c.owed;
        EXPECT_EQ(panel->getComponent<RectTransform>()->sizeDelta.y, 70);
        // What decides is the count owed when the run began: with 20 owed and 0 left, the second
        // number is still shown and the first still struck through.
        EXPECT_EQ(active("DuplicadorRestante"), c.remaining) << c.owed;
        EXPECT_EQ(text("DuplicadorInicial"), c.inicial);
        if (c.remaining) {
            EXPECT_EQ(text("DuplicadorRestante"), c.restante);
        }
        Text* inicial = engine.findIncludingInactive("DuplicadorInicial")->getComponent<Text>();
        EXPECT_EQ(inicial->strikethrough(), c.remaining);
    }
}

TEST_F(ResultadosTest, TheChartHoldsOneSamplePerSecondOfPlay) {
    dj->firstGame = false;
    engine.loadScene("GameScene");
    frames(1);
    puntuacionEscena* pE = puntuacionEscena::pE;
    pE->contarEnemigos = [this] { return static_cast<int>(engine.time()); };
    seconds(3.5f);
    // Scored after the last whole second, so only a sample taken when the run ends can hold the
    // 12.
    pE->sumarPuntos(12);
    engine.loadScene("GameOver");
    frames(3);
    auto* g = engine.findIncludingInactive("GraficoPartida")->getComponent<GraficoPartida>();
    // Stopping between two seconds leaves the exact count to where the samples fall, hence a range
    // of four to six.
    ASSERT_GE(g->puntos().size(), 4u);
    EXPECT_LE(g->puntos().size(), 6u);
    EXPECT_EQ(g->puntos().back(), 12) << "the last sample is the end of the run";
    EXPECT_EQ(g->puntos().size(), g->enemigos().size());
}

// The keeper is already gone when the results are up, as run() checks, so the name of the map has
// to outlive it for playAgain() to load the right scene.
TEST_F(ResultadosTest, ReplayFollowsTheMapOfTheRunJustPlayed) {
    dj->firstGame = false;
    for (const char* scene : {"Mapa1", "Mapa2", "GameScene"}) {
        run(scene, 1, 1);
        engine.findIncludingInactive("Canvas")->getComponent<ReiniciarNivel>()->playAgain();
        frames(1);
        EXPECT_EQ(engine.activeScene().name, scene);
    }
    run("Mapa2", 1, 1);
    engine.findIncludingInactive("Canvas")->getComponent<ReiniciarNivel>()->gotoMenu();
    frames(1);
    EXPECT_EQ(engine.activeScene().name, "MainMenu");
}

TEST_F(ResultadosTest, AFailedRecordStaysOnTheDeviceAndTheBestOneIsSentAgain) {
    dj->firstGame = false;
    Log::resetCounts();
    run("Mapa1", 50, 20);
    ASSERT_EQ(backend.calls.size(), 1u);
    backend.answer(false);  // no answer
    EXPECT_EQ(Log::errorCount(), 1) << "Error subiendo puntos";
    EXPECT_EQ(dj->map1_Puntuation, 0);
    ASSERT_TRUE(RecordsPendientes::shared().pendiente(Mapa::map1));

    online = false;  // a later, smaller record, offline: kept only if better, not sent
    // The profile still says 0, so 30 would count as a record there; it is the pending 50 that
    // keeps it out.
    run("Mapa1", 30, 10);
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_EQ(RecordsPendientes::shared().pendiente(Mapa::map1)->puntos, 50) << "the best pending record wins";

    // It survives a relaunch (the store's file), and goes out once a session exists.
    DeviceStore again(dir_ / "device.json");
    // The queue now reads a store opened afresh from the same file, so what it finds was written
    // to disk and not just kept in memory.
    RecordsPendientes::shared().reiniciar(again);
    ASSERT_TRUE(RecordsPendientes::shared().pendiente(Mapa::map1));
    seconds(5);
    EXPECT_TRUE(backend.calls.empty()) << "no session yet";
    online = true;
    seconds(1);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].parameter, (nlohmann::json{{"map1_Puntuation", 50}, {"map1_Time", 20}}));
    // A 503 says nothing against the record itself, so it stays queued, unlike after the 400 in
    // the refusal test further down.
    backend.answer(false, 503, "unavailable");
    frames(2);
    EXPECT_TRUE(backend.calls.empty()) << "the next try waits";
    seconds(4);
    ASSERT_EQ(backend.calls.size(), 1u);
    backend.answer(true);
    EXPECT_FALSE(RecordsPendientes::shared().pendiente(Mapa::map1));
    EXPECT_EQ(dj->map1_Puntuation, 50);
    EXPECT_EQ(RecordsPendientes::shared().enviados(), 1);
    seconds(10);
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(ResultadosTest, ARecordCarriesItsRunsReplayAlsoAfterARelaunch) {
    // With a recorder attached the record also carries a replay; the tests without one expect just
    // points and time.
    RunRecorder recorder(engine, fs::path{}, fs::path{});
    engine.addSystem(&recorder);
    dj->firstGame = false;
    online = false;
    run("Mapa1", 64, 30.5f);
    ASSERT_FALSE(recorder.lastReplay().empty());
    std::string error;
    auto replay = Replay::decode(recorder.lastReplay(), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->points, 64);

    DeviceStore again(dir_ / "device.json");  // the record waits on the device with its replay
    RecordsPendientes::shared().reiniciar(again);
    online = true;
    seconds(1);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].parameter,
              (nlohmann::json{{"map1_Puntuation", 64},
                              {"map1_Time", 30},
                              {"replay", net::base64Encode(recorder.lastReplay())}}));
    backend.answer(true);
    // The recorder lives on this test's stack, so the engine must drop it before the test returns.
    engine.removeSystem(&recorder);
}

TEST_F(ResultadosTest, ARecordTheBackendRefusesIsDropped) {
    dj->firstGame = false;
    run("Mapa2", 50, 20);
    backend.answer(false, 400, "invalid_argument");
    EXPECT_FALSE(RecordsPendientes::shared().pendiente(Mapa::map2));
    seconds(10);
    EXPECT_TRUE(backend.calls.empty());
}

// The real client and server; the connection drops and comes back in between.
class Corte : public testing::FakeBackend {
public:
    services::BackendClient& real;
    bool offline = true;
    explicit Corte(services::BackendClient& c) : real(c) {}
    void executeFunction(const std::string& name, const nlohmann::json& p, bool ev,
                         services::ResultHandler<services::FunctionResult> ok, services::ErrorHandler fail) override {
        if (!offline) return real.executeFunction(name, p, ev, std::move(ok), std::move(fail));
        // The failure is posted, not called here, so it arrives in a later frame, after the caller
        // has finished its own work, as a real network error would. The success handler is simply
        // dropped.
        postToMainThread([fail] { fail(services::BackendError{"no answer", "network_error", 0, true, ""}); });
    }
};

TEST_F(ResultadosTest, ARecordMadeOfflineReachesTheLeaderboardOnceTheServerAnswers) {
    setMainThread();
    // Declared before the client and the wrapper so that it is destroyed after both.
    server::test::TestServer srv;
    services::BackendClient client("http://127.0.0.1:" + std::to_string(srv.port()));
    bool in = false;
    client.loginWithDevice("device-offline-record", std::string(64, 'a'), true, [&](const auto&) { in = true; },
                           [](const auto&) {});
    // The login answer is delivered while frames run, so the wait has to pump them. The limit of
    // 5000 turns makes a hang end as a failure.
    for (int i = 0; i < 5000 && !in; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(in);
    Corte corte(client);
    RecordsPendientes::shared().backend = [&]() -> services::BackendService* { return &corte; };
    RecordsPendientes::shared().listo = [&] { return client.loggedIn(); };
    dj->firstGame = false;

    run("Mapa1", 77, 41.5f);
    frames(2);
    ASSERT_TRUE(RecordsPendientes::shared().pendiente(Mapa::map1)) << "kept while the call fails";
    seconds(3);  // a retry fails too
    ASSERT_TRUE(RecordsPendientes::shared().pendiente(Mapa::map1));

    corte.offline = false;
    // Frames move game time on quickly, but the request to the server takes real time; the short
    // sleep gives it room, and the limit ends the wait if no answer comes.
    for (int i = 0; i < 20000 && RecordsPendientes::shared().pendiente(Mapa::map1); ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(RecordsPendientes::shared().pendiente(Mapa::map1));
    EXPECT_EQ(dj->map1_Puntuation, 77);
    // Asked by a new player who has no score and so isn't listed, which leaves just one row.
    auto board = srv.post("/v1/leaderboard", {{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 8}},
                          srv.newPlayer().ticket);
    ASSERT_EQ(board.status, 200) << board.text;
    ASSERT_EQ(board.body["leaderboard"].size(), 1u);
    EXPECT_EQ(board.body["leaderboard"][0]["statValue"], 77);
    auto time = srv.post("/v1/leaderboard", {{"statisticName", "Map1_Time"}, {"maxResultsCount", 8}},
                         srv.newPlayer().ticket);
    EXPECT_EQ(time.body["leaderboard"][0]["statValue"], 41);
}

}  // namespace
}  // namespace lapida
