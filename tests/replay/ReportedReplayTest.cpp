// The whole way of a fault found in play: an error logged mid-run reaches a real backend with the
// run's replay, the operator writes it out, and the replay plays to the state of that very frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/BugReporterStart.h"
#include "online/BugReporter.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/net/HttpClient.h"
#include "replay/RunRecorder.h"
#include "run/RunStateHash.h"
#include "server/Reports.h"
#include "support/MapSceneFixture.h"
#include "tests/server/TestServer.h"

namespace lapida {
namespace {

// Logs an error in the middle of one frame, between the physics steps.
struct ErrorInFrame : EngineSystem {
    ErrorInFrame(Engine& e, long long frame) : engine(e), frame(frame) {}
    void fixedStep(float) override {
        if (!done && engine.frameCount() == frame) {
            done = true;
            Log::error("la horda atraviesa la pared");
        }
    }
    Engine& engine;
    long long frame;
    bool done = false;
};

TEST(ReportedReplay, AFaultLoggedMidRunReplaysToTheStateOfItsFrame) {
    server::test::TempDir dir;
    const std::string db = "sqlite:" + (dir.path() / "backend.db").string();
    server::test::TestServer backend({}, server::openStorage(db));
    std::uint64_t hashAtError = 0;
    long long errorFrame = 0;
    // Reports a past run of this test left waiting would be posted first.
    std::filesystem::remove_all(::testing::TempDir() + "lapida-reported-replay");
    {
        testing::MapRig game(5);
        game.loadMap(::testing::TempDir() + "lapida-reported-replay", "Mapa1");
        RunRecorder recorder(game.engine, {}, {});
        game.engine.addSystem(&recorder);
        content::createBugReporter(game.engine);
        BugReporter::bugReporter->setEndpoint("http://127.0.0.1:" + std::to_string(backend.port()) +
                                              "/v1/bug-reports");
        errorFrame = game.engine.frameCount() + 600;
        ErrorInFrame fault(game.engine, errorFrame);
        game.engine.addSystem(&fault);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Walk and aim in circles; the run goes on after the error until the report is stored.
        for (long long f = 0; backend.storage().bugReportCount() == 0; ++f) {
            if (auto* mov = game.engine.findObjectOfType<DynamicJoystick>())
                mov->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 720) * 0.5f));
            if (auto* aim = game.engine.findObjectOfType<FixedJoystick>())
                aim->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 120) * 3.0f));
            game.engine.runFrame(recorder.nextDt(testing::MapRig::kFrame));
            if (game.engine.frameCount() == errorFrame) hashAtError = runStateHash(game.engine);
            if (game.engine.frameCount() > errorFrame)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the report never reached the backend";
        }
        game.engine.removeSystem(&fault);
        game.engine.removeSystem(&recorder);
    }
    ASSERT_NE(hashAtError, 0u);

    auto reports = backend.storage().listBugReports(0, std::nullopt);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_GT(reports[0].replayBytes, 0u) << reports[0].record.replayNote;
    const std::string file = (dir.path() / "fault.replay").string();
    std::ostringstream out, err;
    server::ReportsQuery extract{db, std::nullopt, std::nullopt, false, reports[0].id, file};
    ASSERT_EQ(server::runReportsCommand(extract, out, err), 0) << err.str();
    std::ifstream in(file, std::ios::binary);
    std::string why;
    auto replay = Replay::decode(std::string(std::istreambuf_iterator<char>(in), {}), why);
    ASSERT_TRUE(replay) << why;
    EXPECT_EQ(replay->finalHash, hashAtError)
        << "the replay ends where the frame of the error ended";

    // A fresh game plays it, as `lapida --replay FILE` does: its profile, its map, its inputs.
    testing::MapRig again(1);
    const auto profile = dir.path() / "replay-profile.json";
    std::ofstream(profile) << replay->profile.dump();
    again.loadMap(::testing::TempDir() + "lapida-reported-replay-2", replay->scene.c_str(),
                  profile);
    RunRecorder player(again.engine, std::move(*replay));
    again.engine.addSystem(&player);
    for (int f = 0; !player.finished() && f < 10'000; ++f)
        again.engine.runFrame(player.nextDt(testing::MapRig::kFrame));
    player.stop();
    again.engine.removeSystem(&player);
    ASSERT_TRUE(player.stateHash());
    EXPECT_EQ(*player.stateHash(), hashAtError);
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida
