// The storage back ends directly, each test run on SQLite and on PostgreSQL: migrations,
// concurrent claims, unique names and links, leaderboard order and windows, records.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "TestPostgres.h"
#include "TestServer.h"
#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace lapida::server {
namespace {

using test::TempDir;

// Opens the same database again each time it is called.
class StorageTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            auto& pg = test::TestPostgres::shared();
            // A skip in SetUp also keeps the test body from running, so the PostgreSQL half drops
            // out on machines without a server while the SQLite half still runs.
            if (!pg.available()) GTEST_SKIP() << pg.reason();
            url_ = pg.newDatabase();
        } else {
            url_ = "sqlite:" + (dir_.path() / "db.sqlite").string();
        }
    }
    // Each call makes a new Storage on the URL fixed in SetUp, so calling it a second time stands
    // for a restart of the server.
    std::shared_ptr<Storage> open() { return openStorage(url_); }

    // Lives as long as the fixture, so the SQLite file outlasts every Storage a test opens and
    // closes.
    TempDir dir_;
    std::string url_;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(StorageTest, MigratesOnceAndKeepsDataAcrossReopen) {
    {
        // This is the only owner, so the storage is closed at the end of the block and the second
        // open really starts from what was written.
        auto sp = open();
        Storage& s = *sp;
        EXPECT_EQ(s.schemaVersion(), 5);
        auto claim = s.claimDevice("dev", "hash", "P1", true, 5);
        EXPECT_TRUE(claim.created);
        EXPECT_EQ(s.updateUserData("P1", {{"Monedas", "10"}}, 64, 5), UpdateOutcome::Updated);
    }
    auto againPtr = open();
    Storage& again = *againPtr;
    // The version is the same after a second open, and the data read below shows that opening did
    // not build the tables afresh.
    EXPECT_EQ(again.schemaVersion(), 5);
    EXPECT_EQ(again.getUserData("P1").at("Monedas"), "10");
    // A known device keeps its first owner and hash: the new hash and the id P2 are ignored, and
    // the stored hash comes back so that the caller can compare it.
    auto claim = again.claimDevice("dev", "other", "P2", true, 6);
    EXPECT_FALSE(claim.created);
    EXPECT_EQ(claim.playerId, "P1");
    EXPECT_EQ(claim.secretHash, "hash");
    // With false as the fourth argument an unknown device is only looked up, so no player P3 may
    // appear.
    EXPECT_FALSE(again.claimDevice("unknown", "h", "P3", false, 6).found);
    EXPECT_FALSE(again.findPlayer("P3"));
}

TEST_P(StorageTest, ConcurrentFirstLoginsOfOneDeviceMakeOneAccount) {
    auto sp = open();
    Storage& s = *sp;
    std::vector<std::thread> threads;
    std::mutex m;
    std::set<std::string> players;
    int created = 0;
    for (int i = 0; i < 8; ++i) {
        // Each thread offers an id of its own, so any claim that wrongly made an account would add
        // a second id to the set. The index is captured by value because the loop goes on changing
        // it.
        threads.emplace_back([&, i] {
            auto c = s.claimDevice("same-device", "h", "P" + std::to_string(i), true, 1);
            // Locked only after the claim has returned; locking earlier would run the claims one
            // by one and hide a race.
            std::lock_guard lock(m);
            players.insert(c.playerId);
            created += c.created;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(players.size(), 1u);
    // One caller is told it created the account; the other seven must receive that caller's id
    // instead of an error.
    EXPECT_EQ(created, 1);
}

TEST_P(StorageTest, OnlyTheFirstLoginOfADayIsToldSo) {
    auto sp = open();
    Storage& s = *sp;
    s.claimDevice("dev", "h", "P1", true, 1);
    EXPECT_TRUE(s.markLoginDay("P1", 20000)) << "no day stored yet";
    EXPECT_FALSE(s.markLoginDay("P1", 20000));
    EXPECT_TRUE(s.markLoginDay("P1", 20001));
    // An unknown player has no row to mark, so the answer is false rather than a first login.
    EXPECT_FALSE(s.markLoginDay("nobody", 20001));
    std::vector<std::thread> threads;
    std::atomic<int> firsts{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { firsts += s.markLoginDay("P1", 20002) ? 1 : 0; });
    for (auto& t : threads) t.join();
    // All eight threads mark the same new day. Reading the stored day and writing it in two
    // separate steps could let several of them see the old day and count as first.
    EXPECT_EQ(firsts.load(), 1);
}

TEST_P(StorageTest, NamesAndLinksStayUnique) {
    auto sp = open();
    Storage& s = *sp;
    s.claimDevice("d1", "h", "P1", true, 1);
    s.claimDevice("d2", "h", "P2", true, 1);
    // The second argument is the name as shown and the third is the folded form that must be
    // unique, so "Ana" and "ANA" collide through "ana".
    EXPECT_EQ(s.setDisplayName("P1", "Ana", "ana"), NameOutcome::Set);
    EXPECT_EQ(s.setDisplayName("P2", "ANA", "ana"), NameOutcome::Taken);
    EXPECT_EQ(s.setDisplayName("P1", "ANA", "ana"), NameOutcome::Set)
        << "a player may recase its own name";
    EXPECT_EQ(s.setDisplayName("nobody", "Zed", "zed"), NameOutcome::NoSuchPlayer);
    EXPECT_EQ(s.linkGoogle("P1", "g1"), LinkOutcome::Linked);
    EXPECT_EQ(s.linkGoogle("P1", "g1"), LinkOutcome::AlreadyLinkedHere);
    EXPECT_EQ(s.linkGoogle("P2", "g1"), LinkOutcome::LinkedToOtherPlayer);
    // The link is one to one: g1 cannot go to a second player, and P1 cannot take a second Google
    // account while it holds g1.
    EXPECT_EQ(s.linkGoogle("P1", "g2"), LinkOutcome::PlayerHasOtherLink);
    EXPECT_EQ(s.claimGoogle("g1", "P9", false, 1).playerId, "P1");
    EXPECT_TRUE(s.unlinkGoogle("P1"));
    EXPECT_FALSE(s.unlinkGoogle("P1"));
    // Once unlinked, g1 leads to nobody, and with creation switched off the claim must not make
    // P9.
    EXPECT_FALSE(s.claimGoogle("g1", "P9", false, 1).found);
}

// Builds a board with many ties and checks every window against the order worked out here.
TEST_P(StorageTest, LeaderboardWindowsMatchTheFullOrder) {
    auto sp = open();
    Storage& s = *sp;
    std::vector<SeedPlayer> seed;
    struct Entry {
        std::int64_t value, setAt;
        std::string id;
    };
    std::vector<Entry> expected;
    for (int i = 0; i < 40; ++i) {
        SeedPlayer p;
        // Starting at 100 gives every id three digits, so comparing them as text, as the last
        // tie-break does, matches their numeric order.
        p.id = "P" + std::to_string(100 + i);
        p.displayName = "name" + std::to_string(i);
        seed.push_back(p);
    }
    s.seedPlayers(seed, 1);
    for (int i = 0; i < 40; ++i) {
        std::int64_t value = (i * 7) % 5;  // five values, eight players each
        // Values repeat every 5 players and times every 11, so two players could match in both
        // only 55 apart. With 40 players the time settles every tie in this first round.
        std::int64_t at = 1000 + (i * 13) % 11;
        // The stored points run from 1 to 5. For i = 3 the value is 21 % 5 = 1, stored as 2, and
        // the time is 1000 + 39 % 11 = 1006.
        ASSERT_TRUE(
            s.setRecordIfBetter(seed[i].id, "Map1_Puntuation", value + 1, "Map1_Time", i, at));
        expected.push_back({value + 1, at, seed[i].id});
    }
    // The order each back end must reproduce: more points first, then the earlier record, then the
    // smaller id, which leaves no two rows equal.
    std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value) return a.value > b.value;
        if (a.setAt != b.setAt) return a.setAt < b.setAt;
        return a.id < b.id;
    });
    auto top = s.leaderboardTop("Map1_Puntuation", 0, 100);
    ASSERT_EQ(top.size(), 40u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].playerId, expected[i].id) << i;
        EXPECT_EQ(top[i].position, static_cast<std::int64_t>(i));
    }
    // Only ranks 35 to 39 remain after the offset, so ten requested rows give five. Positions
    // count from the top of the board, not of the page.
    auto page = s.leaderboardTop("Map1_Puntuation", 35, 10);
    ASSERT_EQ(page.size(), 5u);
    EXPECT_EQ(page[0].position, 35);
    EXPECT_EQ(page[0].playerId, expected[35].id);

    auto sorted = [&] {
        std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
            if (a.value != b.value) return a.value > b.value;
            if (a.setAt != b.setAt) return a.setAt < b.setAt;
            return a.id < b.id;
        });
    };
    // Asks for the window around every player for each size and checks it against expected, so
    // expected must be sorted again before this is called after a change.
    auto windows = [&](std::initializer_list<int> counts) {
    for (int count : counts) {
        for (std::size_t rank = 0; rank < expected.size(); ++rank) {
            auto rows = s.leaderboardAround("Map1_Puntuation", expected[rank].id, count);
            // A window larger than the board returns the whole board, as with 60 rows asked of 40.
            std::size_t want = std::min<std::size_t>(count, expected.size());
            ASSERT_EQ(rows.size(), want) << "count " << count << " rank " << rank;
            // A window of consecutive positions that holds the player.
            bool holds = false;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                auto pos = static_cast<std::size_t>(rows[k].position);
                ASSERT_LT(pos, expected.size());
                EXPECT_EQ(rows[k].playerId, expected[pos].id);
                if (k > 0) {
                    EXPECT_EQ(rows[k].position, rows[k - 1].position + 1);
                }
                holds = holds || pos == rank;
            }
            EXPECT_TRUE(holds);
            // As centred as the edges allow: (count-1)/2 rows before the player when there are.
            std::size_t others = static_cast<std::size_t>(count) - 1,
                        below = expected.size() - rank - 1;
            std::size_t wantBefore = std::min(rank, others / 2);
            // Rows that do not fit below the player are given to the side above. For count 8 at
            // rank 39, others is 7 and the first guess is 3 before; nothing lies below, so all 7
            // go before and the window is 32 to 39. At rank 20 the 4 rows after fit, so 3 stay
            // before and it is 17 to 24.
            wantBefore = std::min(rank, others - std::min(below, others - wantBefore));
            EXPECT_EQ(rank - static_cast<std::size_t>(rows.front().position), wantBefore)
                << "count " << count << " rank " << rank;
        }
    }
    };
    windows({1, 2, 3, 5, 8, 40, 60});
    // Better runs move players up (some onto another's exact value and time), others stay.
    for (int i = 0; i < 40; i += 3) {
        // Found by id because expected is in board order, not seed order. The reference stays good
        // through this step, since nothing is sorted until the loop is done.
        Entry& e = *std::find_if(expected.begin(), expected.end(), [&](const Entry& x) { return x.id == seed[i].id; });
        // Adds at least 2 points, so each of these writes is a real improvement and must return
        // true.
        e.value += 2 + i % 4;
        // Makes full ties: P100 rises from 1 to 3 points at time 1000, exactly what P111 already
        // holds, so only the id puts P100 first.
        e.setAt = 1000 + (i * 5) % 11;
        ASSERT_TRUE(s.setRecordIfBetter(e.id, "Map1_Puntuation", e.value, "Map1_Time", i, e.setAt));
    }
    sorted();
    windows({1, 3, 8});
    EXPECT_TRUE(s.leaderboardAround("Map1_Puntuation", "nobody", 5).empty());
    EXPECT_TRUE(s.leaderboardTop("Unknown", 0, 8).empty());
}

// Runs on SQLite alone, because the plan text it searches is SQLite's own.
TEST(SqliteStorage, LeaderboardQueriesReadTheIndexInOrder) {
    TempDir dir;
    SqliteStorage s(dir.path() / "db.sqlite");
    std::string plan = s.explain(
        "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = "
        "s.player_id "
        "WHERE s.name = 'x' ORDER BY s.value DESC, s.set_at ASC, s.player_id ASC LIMIT 8");
    EXPECT_NE(plan.find("statistics_board"), std::string::npos) << plan;
    // SQLite names a TEMP B-TREE when it has to sort. That would mean reading every row of the
    // board before the limit of 8 could apply, so the cost of a short list would grow with the
    // number of players.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "no sort step:\n" << plan;
}

TEST_P(StorageTest, RecordsKeepTheBetterPointsWithTheirTime) {
    auto sp = open();
    Storage& s = *sp;
    s.claimDevice("d", "h", "P1", true, 1);
    EXPECT_EQ(s.createStatisticsIfAbsent("P1", {"Map1_Puntuation", "Map1_Time"}, 1), 2);
    EXPECT_TRUE(s.setRecordIfBetter("P1", "Map1_Puntuation", 50, "Map1_Time", 30, 2));
    // The offered time 99 must not be stored either; the final check still finds 30, the time that
    // came with the 50 points.
    EXPECT_FALSE(s.setRecordIfBetter("P1", "Map1_Puntuation", 50, "Map1_Time", 99, 3))
        << "equal is no record";
    EXPECT_FALSE(s.setRecordIfBetter("P1", "Map1_Puntuation", 20, "Map1_Time", 99, 3));
    // Zero new rows, and the values read below are intact, so asking again never resets a player's
    // records.
    EXPECT_EQ(s.createStatisticsIfAbsent("P1", {"Map1_Puntuation", "Map1_Time"}, 4), 0);
    auto stats = s.getStatistics("P1");
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].name, "Map1_Puntuation");
    EXPECT_EQ(stats[0].value, 50);
    EXPECT_EQ(stats[1].value, 30);
}

TEST_P(StorageTest, RunRecordsWaitPendingAndAreSettledOnce) {
    std::int64_t first = 0, second = 0;
    {
        auto s = open();
        s->claimDevice("d", "h", "P1", true, 1);
        // The id 0, the Accepted state and the reason are there to be ignored: the storage gives
        // out its own id and stores the record as pending.
        RunRecord r{0, "P1", 1, 120, 75, "TFBSUA==", RecordState::Accepted, "ignored", 500};
        first = s->addRunRecord(r);
        r.map = 2;
        second = s->addRunRecord(r);
        // Later records need larger ids, because pendingRunRecords takes an id as the place to go
        // on from.
        EXPECT_LT(first, second);
    }
    auto s = open();  // pending records outlive a restart
    EXPECT_EQ(s->pendingRunRecords(0, 10), (std::vector<std::int64_t>{first, second}));
    // The first argument is exclusive: passing the last id seen gives the records after it, so a
    // caller can page through without meeting one twice.
    EXPECT_EQ(s->pendingRunRecords(first, 10), (std::vector<std::int64_t>{second}));
    EXPECT_EQ(s->pendingRunRecords(0, 1), (std::vector<std::int64_t>{first}));
    auto got = s->findRunRecord(first);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->state, RecordState::Pending) << "stored pending whatever it said";
    EXPECT_EQ(got->playerId, "P1");
    EXPECT_EQ(got->map, 1);
    EXPECT_EQ(got->points, 120);
    EXPECT_EQ(got->seconds, 75);
    EXPECT_EQ(got->replay, "TFBSUA==");
    EXPECT_EQ(got->receivedAtMs, 500);

    EXPECT_TRUE(s->settleRunRecord(first, RecordState::Refused, "claimed more", 600));
    // The second verdict is turned down and changes nothing: the state and reason read below are
    // those of the first.
    EXPECT_FALSE(s->settleRunRecord(first, RecordState::Accepted, "", 700)) << "settled once";
    EXPECT_EQ(s->findRunRecord(first)->state, RecordState::Refused);
    EXPECT_EQ(s->findRunRecord(first)->reason, "claimed more");
    EXPECT_EQ(s->pendingRunRecords(0, 10), (std::vector<std::int64_t>{second}));
    EXPECT_FALSE(s->findRunRecord(second + 100));
}

TEST_P(StorageTest, BugReportsAreListedByDateAndVersionAndKeptWithinTheirLimits) {
    auto s = open();
    auto report = [](std::string version, std::string message) {
        return BugReportRecord{std::move(version), "Ana", "Error", std::move(message), "", "05/01/2025 9:03:07"};
    };
    // Three batches arrive at 1000, 2000 and 3000. Records of one batch share a time, yet must
    // still come back in the order given.
    s->storeBugReports({report("0.1.0", "a"), report("0.1.0", "b")}, std::nullopt, 1000);
    s->storeBugReports({report("0.2.0", "c")}, std::string("P1"), 2000);
    s->storeBugReports({report("0.2.0", "d"), report("0.2.0", "e")}, std::nullopt, 3000);

    auto all = s->listBugReports(0, std::nullopt);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().record.message, "a");  // oldest first
    EXPECT_EQ(all[2].playerId, std::optional<std::string>("P1"));
    EXPECT_EQ(all[2].receivedAtMs, 2000);
    // The start time is inclusive: c, received at exactly 2000, is counted with d and e.
    EXPECT_EQ(s->listBugReports(2000, std::nullopt).size(), 3u);
    EXPECT_EQ(s->listBugReports(0, std::string("0.1.0")).size(), 2u);
    EXPECT_EQ(s->listBugReports(2500, std::string("0.2.0")).size(), 2u);

    EXPECT_EQ(s->purgeBugReports(1500, 100), 2u);  // by age
    // Three records are left and the cap is 2, so only c, the oldest, goes. With 0 as the first
    // argument none is old enough to be removed by age.
    EXPECT_EQ(s->purgeBugReports(0, 2), 1u);       // then the oldest beyond the cap
    auto left = s->listBugReports(0, std::nullopt);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].record.message, "d");
    EXPECT_EQ(s->purgeBugReports(0, 2), 0u);
}

// A replay is bytes of every value (NUL, high bytes); the listing tells its size, not its bytes.
TEST_P(StorageTest, AReportsReplayComesBackByteForByte) {
    auto s = open();
    std::string replay;
    // 131 is odd, so multiplying by it modulo 256 passes through all 256 byte values, NUL
    // included: 0, 131, 6 and so on. A column or binding that treats the replay as text would cut
    // or alter it.
    for (int i = 0; i < 70'000; ++i) replay.push_back(static_cast<char>((i * 131) & 0xff));
    BugReportRecord with{"0.1.0", "Ana", "Error", "con", "", "05/01/2025 9:03:07", replay, ""};
    BugReportRecord without{"0.1.0", "Ana",         "Error", "sin", "", "05/01/2025 9:03:07",
                            "",      "over the cap"};
    s->storeBugReports({with, without}, std::nullopt, 1000);
    auto all = s->listBugReports(0, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].replayBytes, replay.size());
    // The listing gives the size, 70000, but leaves the bytes out, so listing many reports does
    // not load their replays; those are fetched one at a time by id.
    EXPECT_TRUE(all[0].record.replay.empty());
    EXPECT_EQ(all[1].replayBytes, 0u);
    EXPECT_EQ(all[1].record.replayNote, "over the cap");
    EXPECT_EQ(s->bugReportReplay(all[0].id), replay);
    // A report stored without a replay gives no value rather than an empty string, the same answer
    // as for an unknown id.
    EXPECT_FALSE(s->bugReportReplay(all[1].id));
    EXPECT_FALSE(s->bugReportReplay(all[1].id + 100));
}

}  // namespace
}  // namespace lapida::server
