// Records checked by replaying them: a scripted run recorded through the game's recorder goes to
// a real lapida-server with its replay; the server's verifier (lapida-verify, a child process)
// plays it back and only then does the record reach the leaderboard. A claim raised above what
// the run made is refused and logged; replays over the limits are refused at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/log/Log.h"
#include "platform/net/Base64.h"
#include "replay/ReplayCheck.h"
#include "replay/RunRecorder.h"
#include "support/MapRig.h"
#include "tests/server/TestServer.h"

namespace lapida {
namespace {

using server::RecordState;
using server::test::Json;
using server::test::TestServer;

struct RecordedRun {
    std::string bytes;
    int points = 0;
    int seconds = 0;
};

// Twenty seconds of Mapa1: walking round in a slow circle, aiming in a faster one, a dash every
// four seconds; the score keeper's points and whole seconds are what the record claims.
const RecordedRun& recordedRun() {
    static const RecordedRun run = [] {
        Log::setConsoleEnabled(false);
        Application::setDataDir(::testing::TempDir() + "verified-record");
        RecordedRun out;
        HeadlessGame g(21);
        g.start("Mapa1", std::make_unique<RunRecorder>(g.engine(), std::filesystem::path{},
                                                       std::filesystem::path{}));
        testing::playScript(g.engine(), 20 * 60);
        out.points = static_cast<int>(g.points());
        out.seconds = static_cast<int>(g.seconds());
        g.recorder().stop();
        out.bytes = g.recorder().lastReplay();
        Log::setConsoleEnabled(true);
        return out;
    }();
    return run;
}

void verifyWith(server::ServerSettings& s) {
    s.records.verifier = LAPIDA_VERIFY_BINARY;
    s.records.acceptWithoutReplay = false;
    s.records.workers = 1;
}

Json record(int points, int seconds, const std::string& replayBytes) {
    return {{"map1_Puntuation", points},
            {"map1_Time", seconds},
            {"replay", net::base64Encode(replayBytes)}};
}

server::test::Reply submit(TestServer& srv, const std::string& ticket, const Json& parameter,
                           const char* function = "setMap1Record") {
    return srv.post("/v1/functions/execute",
                    {{"functionName", function}, {"functionParameter", parameter}}, ticket);
}

RecordState settled(TestServer& srv, std::int64_t id) {
    for (int i = 0; i < 6000; ++i) {
        auto r = srv.storage().findRunRecord(id);
        if (r && r->state != RecordState::Pending) return r->state;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return RecordState::Pending;
}

Json board(TestServer& srv, const char* statistic) {
    return srv
        .post("/v1/leaderboard", {{"statisticName", statistic}, {"maxResultsCount", 8}},
              srv.newPlayer().ticket)
        .body["leaderboard"];
}

TEST(VerifiedRecord, AGenuineRunIsCheckedAndReachesTheLeaderboardARaisedOneIsRefused) {
    const RecordedRun& run = recordedRun();
    ASSERT_FALSE(run.bytes.empty());
    ASSERT_GT(run.points, 0) << "the scripted run scores";
    TestServer srv(verifyWith);

    // The same replay claimed with more points, and edited to claim them itself.
    std::string error;
    auto edited = Replay::decode(run.bytes, error);
    ASSERT_TRUE(edited) << error;
    edited->points += 40;
    struct Case {
        const char* what;
        Json parameter;
        RecordState expected;
    } cases[] = {
        {"genuine", record(run.points, run.seconds, run.bytes), RecordState::Accepted},
        {"points raised in the call", record(run.points + 40, run.seconds, run.bytes),
         RecordState::Refused},
        {"time raised in the call", record(run.points, run.seconds + 30, run.bytes),
         RecordState::Refused},
        {"points raised in the replay too", record(run.points + 40, run.seconds, edited->encode()),
         RecordState::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto player = srv.newPlayer();
        auto r = submit(srv, player.ticket, c.parameter);
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_EQ(r.body["result"]["pending"], true);
        EXPECT_EQ(settled(srv, r.body["result"]["recordId"].get<std::int64_t>()), c.expected);
        bool onBoard = false;
        for (const auto& row : board(srv, "Map1_Puntuation"))
            onBoard = onBoard || row["playerId"] == player.playerId;
        EXPECT_EQ(onBoard, c.expected == RecordState::Accepted);
        if (c.expected == RecordState::Refused) {
            bool logged = false;
            for (const auto& line : srv.logLines())
                logged = logged || (line.find("refused") != std::string::npos &&
                                    line.find(player.playerId) != std::string::npos &&
                                    line.find("claimed") != std::string::npos);
            EXPECT_TRUE(logged) << "a refusal names the player and the claim";
        }
    }
    auto points = board(srv, "Map1_Puntuation");
    auto time = board(srv, "Map1_Time");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]["statValue"], run.points);
    EXPECT_EQ(time[0]["statValue"], run.seconds);
}

// A run begun after a start-up and a menu is seconds and part of a fixed step into the launch;
// its replay, played from a fresh start, must fall on the same steps. A window's frames are of
// uneven length (the replay runs each with its recorded one) and far more than the fixed steps.
TEST(VerifiedRecord, ARunBegunLateInTheLaunchReplays) {
    Log::setConsoleEnabled(false);
    Application::setDataDir(::testing::TempDir() + "verified-record-late");
    const struct {
        const char* frames;
        float (*dt)(int frame);
    } cases[] = {{"steady", [](int) { return 1.0f / 60.0f; }},
                 {"uneven", [](int f) {
                      return 0.0009f + 0.0041f * static_cast<float>((f * 37) % 11) / 10.0f;
                  }}};
    for (const auto& c : cases) {
        std::string bytes;
        {
            HeadlessGame g(5);
            for (int f = 0; f < 77; ++f) g.engine().runFrame(c.dt(f));  // the menu's seconds
            g.start("Mapa2", std::make_unique<RunRecorder>(g.engine(), std::filesystem::path{},
                                                           std::filesystem::path{}));
            for (int f = 0; g.engine().time() < 6.0; ++f) {
                if (auto* mov = g.engine().findObjectOfType<DynamicJoystick>())
                    mov->setOverride(Vec2::fromAngleDeg(static_cast<float>(f % 360)));
                g.engine().runFrame(c.dt(f));
            }
            g.recorder().stop();
            bytes = g.recorder().lastReplay();
        }
        std::string error;
        auto replay = Replay::decode(bytes, error);
        ASSERT_TRUE(replay) << c.frames << ": " << error;
        ReplayCheck check = checkReplay(*replay);
        EXPECT_EQ(check.error, "") << c.frames;
        EXPECT_EQ(check.stateHash, replay->finalHash) << c.frames;
        EXPECT_EQ(check.points, replay->points) << c.frames;
    }
    Log::setConsoleEnabled(true);
}

TEST(VerifiedRecord, RecordsThatCannotBeCheckedAreRefusedAtOnceAndUncheckedOnesWait) {
    const RecordedRun& run = recordedRun();
    TestServer srv([](server::ServerSettings& s) {
        verifyWith(s);
        s.records.verifier.clear();  // nothing checks: what is taken stays pending
        s.records.maxReplayBytes = 64 * 1024;
        s.records.maxReplayFrames = 1500;  // 25 s; the run has 20
    });
    auto player = srv.newPlayer();
    std::string oversized = run.bytes + std::string(64 * 1024, 'x');
    std::string error;
    auto longer = Replay::decode(run.bytes, error);
    ASSERT_TRUE(longer) << error;
    longer->frames.resize(1600, longer->frames.back());
    struct Case {
        const char* what;
        Json parameter;
        const char* function;
        const char* code;
    } cases[] = {
        {"oversized", record(run.points, run.seconds, oversized), "setMap1Record",
         "replay_too_large"},
        {"too many frames", record(run.points, run.seconds, longer->encode()), "setMap1Record",
         "replay_too_long"},
        {"not a replay", record(run.points, run.seconds, "hello"), "setMap1Record",
         "invalid_replay"},
        {"no replay",
         {{"map1_Puntuation", run.points}, {"map1_Time", run.seconds}},
         "setMap1Record",
         "replay_required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = submit(srv, player.ticket, c.parameter, c.function);
        EXPECT_EQ(r.status, 400) << r.text;
        EXPECT_EQ(r.code(), c.code) << r.text;
        EXPECT_FALSE(r.body["error"].value("message", "").empty());
    }
    auto wrongMap =
        submit(srv, player.ticket,
               {{"map2_Puntuation", 5}, {"map2_Time", 5}, {"replay", net::base64Encode(run.bytes)}},
               "setMap2Record");
    EXPECT_EQ(wrongMap.code(), "invalid_replay") << wrongMap.text;

    auto taken = submit(srv, player.ticket, record(run.points, run.seconds, run.bytes));
    ASSERT_EQ(taken.status, 200) << taken.text;
    auto stored = srv.storage().findRunRecord(taken.body["result"]["recordId"].get<std::int64_t>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->state, RecordState::Pending);
    EXPECT_TRUE(board(srv, "Map1_Puntuation").empty()) << "only checked records are shown";
}

}  // namespace
}  // namespace lapida
