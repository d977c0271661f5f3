// Group commit on SQLite: many writers at once, each answered once its own write is durable, a
// failing write undoing only itself, and a handler reading what it wrote.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/SqliteStorage.h"

namespace lapida::server {
namespace {

std::vector<SeedPlayer> players(int n) {
    std::vector<SeedPlayer> out;
    for (int i = 0; i < n; ++i) out.push_back({"P" + std::to_string(i), {}, {}, "", {}, {}});
    return out;
}

TEST(GroupCommit, ConcurrentWritesAllLandAndAFailingOneUndoesOnlyItself) {
    test::TempDir dir;
    auto path = dir.path() / "backend.db";
    {
        SqliteStorage storage(path);
        storage.seedPlayers(players(32), 1);
        std::vector<std::thread> threads;
        std::atomic<int> refused{0};
        for (int t = 0; t < 32; ++t) {
            threads.emplace_back([&, t] {
                std::string id = "P" + std::to_string(t);
                for (int i = 0; i < 20; ++i)
                    storage.updateUserData(id, {{"K" + std::to_string(i % 4), std::to_string(i)}},
                                           64, 2);
                // Over the key cap: refused as a whole, inside some other writers' batch.
                std::map<std::string, std::string> many;
                for (int k = 0; k < 70; ++k) many["X" + std::to_string(k)] = "v";
                if (storage.updateUserData(id, many, 64, 3) == UpdateOutcome::TooManyKeys)
                    ++refused;
                storage.setRecordIfBetter(id, "Map1_Puntuation", 100 + t, "Map1_Time", t, 4);
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(refused, 32);
    }
    // Reopened: everything answered is there.
    SqliteStorage again(path);
    for (int t = 0; t < 32; ++t) {
        std::string id = "P" + std::to_string(t);
        auto data = again.getUserData(id);
        ASSERT_EQ(data.size(), 4u) << id;
        EXPECT_EQ(data["K3"], "19");
        auto stats = again.getStatistics(id);
        ASSERT_EQ(stats.size(), 2u);
        EXPECT_EQ(stats[0].value, 100 + t);
    }
}

TEST(GroupCommit, DeferredWritesAreReadBackAndReportedDurable) {
    test::TempDir dir;
    SqliteStorage storage(dir.path() / "backend.db");
    storage.seedPlayers(players(1), 1);
    bool durable = false, ok = false;
    {
        DeferredDurability scope;
        storage.updateUserData("P0", {{"Monedas", "7"}}, 64, 2);
        // A read in the same scope waits for the write to be durable, so it sees it.
        EXPECT_EQ(storage.getUserData("P0")["Monedas"], "7");
        storage.updateUserData("P0", {{"Monedas", "8"}}, 64, 3);
        scope.whenDurable([&](bool committed) {
            durable = true;
            ok = committed;
        });
    }
    // The callback may run on the writer thread; wait for it through another write's commit.
    storage.updateUserData("P0", {{"Other", "x"}}, 64, 4);
    EXPECT_TRUE(durable);
    EXPECT_TRUE(ok);
    EXPECT_EQ(storage.getUserData("P0")["Monedas"], "8");
}

TEST(GroupCommit, ManyClientsUpdatingAtOnceAreAllAnswered) {
    test::TestServer srv;
    std::vector<test::TestServer::Login> logins;
    for (int i = 0; i < 16; ++i) logins.push_back(srv.newPlayer());
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto r = srv.post("/v1/user-data/update",
                                  {{"data", {{"Monedas", std::to_string(i)}}}}, logins[t].ticket);
                answered += r.status == 200;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(answered, 160);
    for (const auto& l : logins) {
        auto r = srv.post("/v1/user-data/get", test::Json::object(), l.ticket);
        EXPECT_EQ(r.body["data"]["Monedas"]["value"], "9");
    }
}

}  // namespace
}  // namespace lapida::server
