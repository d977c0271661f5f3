// kill -9 under concurrent writers: every write the server acknowledged is in the database after
// the crash, and the file stays sound.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "Reliability.h"
#include "server/Crypto.h"
#include "server/SqliteStorage.h"
#include "server/TestServer.h"

namespace lapida::reliability {
namespace {

using Json = nlohmann::json;

// Each writer stores a rising number under its own account and remembers the last one answered
// with 200. After each kill the stored number must be at least that one. It may be higher: if 41
// was acknowledged and 42 was stored but its answer was lost, 42 is fine, while 40 is a lost
// write.
TEST(KillNine, NoAcknowledgedWriteIsLost) {
    server::test::TempDir dir;
    ServerProcess proc(dir.path());
    // Replaced by the main thread after each restart and read by the writers, hence atomic.
    std::atomic<int> port{proc.start()};
    ASSERT_GT(port.load(), 0);

    const int writers = 8;
    const int rounds = pick(3, 60);
    struct Writer {
        std::string ticket, playerId;
        std::atomic<long> acked{0};  // the highest sequence number answered 200
    };
    // Sized once and never grown: the atomic member makes Writer immovable, and the threads keep
    // references to the elements.
    std::vector<Writer> w(writers);
    for (auto& wr : w) {
        httplib::Client cli("127.0.0.1", port);
        Json login = {{"deviceId", "kill-" + server::hexEncode(server::randomBytes(6))},
                      {"installSecret", server::hexEncode(server::randomBytes(32))},
                      {"createAccount", true}};
        auto r = cli.Post("/v1/login/device", login.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
        auto j = Json::parse(r->body);
        wr.ticket = j["sessionTicket"];
        wr.playerId = j["playerId"];
    }

    std::atomic<bool> stop{false};
    std::atomic<long> ackedTotal{0};
    std::vector<std::thread> threads;
    for (auto& wr : w) {
        threads.emplace_back([&, &wr = wr] {
            // Counts on across restarts and failed requests, so a later write never carries a
            // smaller number.
            long seq = 0;
            int lastPort = 0;
            std::unique_ptr<httplib::Client> cli;
            while (!stop) {
                // The server picks a free port at each start, so a changed port means the old
                // client is useless.
                if (port != lastPort || !cli) {
                    lastPort = port;
                    cli = std::make_unique<httplib::Client>("127.0.0.1", lastPort);
                    cli->set_keep_alive(true);
                    cli->set_read_timeout(5);
                }
                ++seq;
                Json body = {{"data", {{"Seq", std::to_string(seq)}}}};
                // The ticket dates from before the first kill and is not renewed, so later writes
                // succeed only if the session also survived the crash.
                auto r =
                    cli->Post("/v1/user-data/update", {{"Authorization", "Bearer " + wr.ticket}},
                              body.dump(), "application/json");
                if (r && r->status == 200) {
                    wr.acked = seq;
                    ++ackedTotal;
                } else {
                    cli.reset();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
    }

    // A fixed seed repeats the same series of pauses, each from 100 to 399 ms.
    std::mt19937 rng(17);
    long lost = 0;
    for (int round = 0; round < rounds; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
        proc.kill();
        // No answer can arrive once the process is gone: what is acknowledged now must be stored.
        std::vector<long> acked;
        for (auto& wr : w) acked.push_back(wr.acked);
        {
            // Opened while no server runs, and gone at the end of this block, before the next
            // start uses the same file.
            server::SqliteStorage db(dir.path() / "backend.db");
            for (int i = 0; i < writers; ++i) {
                auto data = db.getUserData(w[i].playerId);
                // A missing entry counts as 0, which passes only if that writer had nothing
                // acknowledged yet.
                long stored = data.count("Seq") ? std::stol(data["Seq"]) : 0;
                if (stored < acked[i]) {
                    ++lost;
                    ADD_FAILURE() << "round " << round << ": player " << i << " acknowledged "
                                  << acked[i] << " but stored " << stored;
                }
            }
        }
        port = proc.start();
        ASSERT_GT(port.load(), 0) << "the server did not come back";
    }
    stop = true;
    for (auto& t : threads) t.join();
    proc.kill();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "backend.db").c_str(), &db), SQLITE_OK);
    std::string integrity;
    // A sound database gives the single row "ok". Rows are appended, so any reported problem makes
    // the text differ.
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** v, char**) {
            *static_cast<std::string*>(out) += v[0] ? v[0] : "";
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(lost, 0);
    // Without this, a run in which no write succeeded would pass, since 0 stored is not less than
    // 0 acknowledged.
    EXPECT_GT(ackedTotal.load(), 0);
    std::printf("kill -9: %d rounds, %d writers, %ld acknowledged writes, %ld lost, integrity %s\n",
                rounds, writers, ackedTotal.load(), lost, integrity.c_str());
}

}  // namespace
}  // namespace lapida::reliability
