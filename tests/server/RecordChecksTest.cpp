// Record checks without the game: the verifier's child process (fixed programs stand in for it),
// what a verifier's answer means for a record, and the bounded queue that loses nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestServer.h"
#include "platform/net/Base64.h"
#include "replay/Replay.h"
#include "server/RecordChecks.h"
#include "server/SqliteStorage.h"
#include "server/VerifierProcess.h"

namespace lapida::server {
namespace {

using Json = nlohmann::json;
using Outcome = VerifierRun::Outcome;

// Exercises record checking at three levels: running a child process, judging its answer, and
// queueing records for it. The first test runs ordinary system programs through runVerifier, and
// the second hands made-up JSON answers to RecordChecks::judge. The last joins the parts over a
// real SQLite file, with a function in place of the process, and follows records from submit
// through storage to the player's statistics.
TEST(VerifierProcess, FeedsTheInputReadsTheAnswerAndKillsWhatOverstays) {
    std::atomic<bool> stop{false};
    // cat writes back while it is still being fed, so input and output must be served together;
    // sending everything first would leave both sides blocked on full pipes. Only the first 64 KiB
    // are kept, but the rest must still be read for cat to finish as Exited.
    std::string big(200 * 1024, 'r');  // more than a pipe holds, both ways
    struct Case {
        std::vector<std::string> argv;
        std::string input;
        Outcome outcome;
        std::string output;
    } cases[] = {
        {{"/bin/cat"}, big, Outcome::Exited, big.substr(0, 64 * 1024)},
        {{"/bin/sleep", "30"}, "", Outcome::TimedOut, ""},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, "", Outcome::Crashed, ""},
        {{"/nonexistent/lapida-verify"}, "x", Outcome::NotStarted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        auto start = std::chrono::steady_clock::now();
        VerifierRun run = runVerifier(c.argv, c.input, std::chrono::milliseconds(500), stop);
        EXPECT_EQ(run.outcome, c.outcome) << run.error;
        EXPECT_EQ(run.output, c.output);
        // Far above the 500 ms limit but far below the 30 s that sleep asks for, so this fails if
        // the child is waited for instead of killed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(RecordChecks, AnAnswerHoldsOnlyWhenItMakesTheClaim) {
    RunRecord r;
    r.map = 1;
    r.points = 120;
    r.seconds = 75;
    const Json genuine = {{"scene", "Mapa1"},     {"points", 120},          {"seconds", 75.9},
                          {"stateHash", "00ab"},  {"recordedHash", "00ab"}, {"recordedPoints", 120},
                          {"tuningMatches", true}};
    // Copies the genuine answer and changes one field, so each case has a single cause for
    // refusal.
    auto with = [&](const char* key, Json v) {
        Json a = genuine;
        a[key] = std::move(v);
        return a;
    };
    // Seconds count whole: 75.9 meets a claim of 75, while 74.99 counts as 74 and falls short.
    // `reason` is only a part of the expected message, except that an empty one demands an empty
    // verdict.
    struct Case {
        const char* what;
        Json answer;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"genuine", genuine, ""},
        {"fewer points", with("points", 119), "claimed 120 points in 75 s; the replay makes 119"},
        {"shorter", with("seconds", 74.99), "74 s"},
        {"the file's own claim raised", with("recordedPoints", 160), "claimed"},
        {"another end", with("stateHash", "00ac"), "does not end on the state it recorded"},
        {"another map", with("scene", "Mapa2"), "another map"},
        {"another table", with("tuningMatches", false), "another tuning table"},
        {"unplayable", Json{{"error", "the replay is damaged"}}, "the replay is damaged"},
        {"no answer", Json(), "no answer"},
    };
    for (const Case& c : cases) {
        std::string why = RecordChecks::judge(r, c.answer);
        if (*c.reason == '\0')
            EXPECT_EQ(why, "") << c.what;
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// A replay of Mapa1 as the game writes it, a second of standing still.
std::string replayOf(const std::string& scene) {
    Replay r;
    r.scene = scene;
    r.frames.resize(60);
    r.points = 10;
    r.seconds = 5.5;
    return r.encode();
}

TEST(RecordChecks, AFullQueueAndARestartLoseNoRecord) {
    test::TempDir dir;
    auto storage = std::make_shared<SqliteStorage>(dir.path() / "db.sqlite");
    storage->claimDevice("d", "h", "P1", true, 1);
    RecordCheckSettings settings;
    settings.workers = 1;
    // With one worker, two waiting places mean at most three records in memory, fewer than either
    // batch submitted below plus what is already stored.
    settings.maxQueued = 2;
    settings.sweepSeconds = 1;
    auto noLog = [](ServerLogLevel, const std::string&) {};
    auto clock = [] { return std::int64_t{1000}; };
    const std::string replay = replayOf("Mapa1");
    const std::string standard = net::base64Encode(replay);

    {  // no verifier: records are taken and wait
        // Started without a check function, so submit stores the records and answers "pending".
        // The end of the block destroys the object, as a server shutdown would, and the three
        // records must outlive it.
        RecordChecks idle(storage, settings, {}, noLog, clock);
        idle.start();
        for (int i = 0; i < 3; ++i) {
            Json r = idle.submit("P1", 1, 10, 5, &standard, 100 + i);
            EXPECT_EQ(r["pending"], true);
        }
    }
    ASSERT_EQ(storage->pendingRunRecords(0, 100).size(), 3u);

    std::atomic<bool> open{false};
    std::atomic<int> checked{0};
    RecordChecks checks(storage, settings, {}, noLog, clock);
    // Holds the worker on its first record until `open` is set, so the queue stays full while it
    // is measured. Watching `stop` as well lets the wait end if the object is shut down first.
    checks.start([&](const std::string& bytes, const std::atomic<bool>& stop) {
        while (!open && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++checked;
        EXPECT_EQ(bytes, replay);
        VerifierRun run;
        run.outcome = Outcome::Exited;
        run.exitCode = 0;
        run.output = Json{{"scene", "Mapa1"},     {"points", 10},        {"seconds", 5.5},
                          {"stateHash", "1"},     {"recordedHash", "1"}, {"recordedPoints", 10},
                          {"tuningMatches", true}}
                         .dump();
        return run;
    });
    for (int i = 0; i < 4; ++i) checks.submit("P1", 1, 10, 5, &standard, 200 + i);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(checks.inMemory(), 3u) << "two queued and one being checked, the rest in storage";
    // Three records from before the restart and four new ones: none is dropped because the queue
    // was full.
    EXPECT_EQ(storage->pendingRunRecords(0, 100).size(), 7u);

    open = true;
    // Waits up to 10 s (1000 times 10 ms), which leaves room for several of the one-second sweeps.
    for (int i = 0; i < 1000 && !storage->pendingRunRecords(0, 100).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(storage->pendingRunRecords(0, 100).empty());
    // A record can be in the queue and still pending in storage at the same time, so a count above
    // 7 would mean it was picked up twice.
    EXPECT_EQ(checked.load(), 7) << "each record checked once";
    auto stats = storage->getStatistics("P1");
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].value, 10);
    EXPECT_EQ(stats[1].value, 5);
}

}  // namespace
}  // namespace lapida::server
