// Load on the backend over loopback: players seeded through the storage layer (10,000, 100,000
// and 1,000,000 for the leaderboards, 100,000 for saves), the server started in this process,
// several client threads on keep-alive connections. Each benchmark reports requests per second
// and latency percentiles over the whole run. One world at a time lives on disk.
//
//   build/<dir>/bench_backend                    all cores
//   taskset -c 0,1 build/<dir>/bench_backend     the two-core target
// Environment: LAPIDA_BENCH_DIR (where the database goes, default the temp dir),
// LAPIDA_BENCH_SECONDS (per benchmark, default 3), LAPIDA_BENCH_SERVER_THREADS (default 8).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "SeededPlayers.h"
#include "server/BackendServer.h"
#include "server/Crypto.h"
#include "server/SqliteStorage.h"

namespace {

using namespace lapida::server;
using Clock = std::chrono::steady_clock;

// Sessions are opened before the load starts, so no login falls inside a measurement. runLoad
// gives client c the ticket at c % 512, so two clients share a ticket only above 512 threads.
constexpr int kSessions = 512;

// Unset and empty variables both give the fallback. Text that atof cannot read counts as 0, not as
// the fallback.
double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

// The seeded world, made once for all benchmarks.
struct World {
    std::filesystem::path dir;
    std::shared_ptr<SqliteStorage> storage;
    std::unique_ptr<BackendServer> server;
    std::thread thread;
    int port = 0;
    std::vector<std::string> tickets;  // sessions of random players

    // The order matters: the players must exist before sessions can point at their ids, and the
    // sessions are in storage before the server starts on it.
    explicit World(int players) {
        const char* base = std::getenv("LAPIDA_BENCH_DIR");
        // The random suffix (6 bytes, 12 hex digits) keeps runs that share a base directory apart,
        // and lets the destructor delete the whole directory.
        dir = std::filesystem::path(
                  base && *base ? base : std::filesystem::temp_directory_path().string()) /
              ("lapida-bench-" + hexEncode(randomBytes(6)));
        std::filesystem::create_directories(dir);
        storage = std::make_shared<SqliteStorage>(dir / "backend.db");

        SeededPlayers seeded;
        std::vector<SeedPlayer> batch;
        for (int i = 0; i < players; ++i) {
            SeedPlayer p = seeded.make(i);
            p.userData["RecompensaDiaria"] = "False";
            p.userData["AdsSeen"] = "2";
            batch.push_back(std::move(p));
            // Batches keep at most 10,000 full players in memory; a million players take 100
            // rounds, and only their ids are kept.
            if (batch.size() == 10'000) {
                storage->seedPlayers(batch, 1);
                playersIds.reserve(static_cast<std::size_t>(players));
                for (const auto& b : batch) playersIds.push_back(b.id);
                batch.clear();
            }
        }
        // Takes the remainder when the count is not a multiple of 10,000: 25,000 players leave
        // 5,000 here.
        if (!batch.empty()) {
            storage->seedPlayers(batch, 1);
            for (const auto& b : batch) playersIds.push_back(b.id);
        }
        // Both ends are inclusive, hence players - 1; a world therefore needs at least one player.
        // The picks go on from the seeding's random stream.
        std::uniform_int_distribution<int> pick(0, players - 1);
        // Session times are milliseconds since the epoch, so they come from system_clock; the
        // steady Clock used for latencies has no fixed epoch.
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        for (int i = 0; i < kSessions; ++i) {
            std::string token = base64UrlEncode(randomBytes(32));
            // Storage gets only the SHA-256 of the token, while tickets keeps the token itself,
            // which the clients send as their bearer value.
            storage->createSession(sha256Hex(token), playersIds[pick(seeded.rng)], now,
                                   now + 24 * 3600 * 1000LL);
            tickets.push_back(token);
        }

        ServerOptions o;
        o.settings.authCodeKey = randomBytes(32);
        o.settings.accessLog = false;
        o.settings.rateLimit.enabled = false;  // one loopback client would trip any real limit
        o.settings.threads = static_cast<int>(envNumber("LAPIDA_BENCH_SERVER_THREADS", 8));
        o.log = [](ServerLogLevel, const std::string&) {};
        server = std::make_unique<BackendServer>(storage, std::move(o));
        // Port 0 lets the system choose a free port. The result is stored before any client
        // starts, because runLoad connects to it.
        port = server->bind("127.0.0.1", 0);
        // serve() has a thread of its own, and the constructor waits until running() holds, so no
        // client connects too early and the destructor does not stop a server still starting.
        thread = std::thread([this] { server->serve(); });
        while (!server->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping comes first so that serve() can return and the join can end. The server goes before
    // the storage it was given, and the files go last, once nothing here uses them. Passing ec
    // keeps a failed delete from throwing out of the destructor.
    ~World() {
        server->stop();
        thread.join();
        server.reset();
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Entry i is the id of seeded player i. world() also compares the size with the requested
    // count to decide whether this world can be reused.
    std::vector<std::string> playersIds;
};

// Asking for another size destroys the current world, so a reference from an earlier call must not
// be used after that.
World& world(int players = 100'000) {
    static std::unique_ptr<World> w;
    if (!w || static_cast<int>(w->playersIds.size()) != players) {
        // Without this reset the new world would be built while the old one still existed, putting
        // two databases on disk at once.
        w.reset();
        auto t0 = Clock::now();
        w = std::make_unique<World>(players);
        std::fprintf(stderr, "seeded %d players in %.1f s\n", players,
                     std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return *w;
}

// Latencies are in milliseconds. requests counts failed ones too, and seconds is the wall time
// until the last client has finished.
struct LoadResult {
    std::size_t requests = 0, failures = 0;
    double seconds = 0, p50 = 0, p99 = 0, max = 0;
};

// Runs `clients` threads sending `make(client, i)` for the configured duration.
template <class Make>
LoadResult runLoad(World& w, int clients, const char* path, Make make) {
    const double duration = envNumber("LAPIDA_BENCH_SECONDS", 3);
    // One list per client needs no lock while measuring. The outer vector is sized before the
    // threads start and never resized, so each thread's reference to its list stays valid.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<std::size_t> failures{0};
    // Holds the clients back until all threads exist, so that they start together.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // c is captured by value because the loop goes on changing it; the other captures are
        // references, which stay valid because the threads are joined before runLoad returns.
        threads.emplace_back([&, c] {
            httplib::Client cli("127.0.0.1", w.port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            const std::string& ticket = w.tickets[static_cast<std::size_t>(c) % w.tickets.size()];
            httplib::Headers headers = {{"Authorization", "Bearer " + ticket}};
            auto& mine = latencies[static_cast<std::size_t>(c)];
            mine.reserve(200'000);
            while (!go) std::this_thread::yield();
            auto end = Clock::now() + std::chrono::duration<double>(duration);
            // Each client sends its next request only after the last answer, so at most `clients`
            // requests are in flight.
            for (std::size_t i = 0; Clock::now() < end; ++i) {
                // Built before t0, so the cost of making the body stays out of the latency, though
                // it does lower the request rate.
                std::string body = make(c, i);
                auto t0 = Clock::now();
                auto r = cli.Post(path, headers, body, "application/json");
                auto t1 = Clock::now();
                // The result is empty when no response arrived, so it is tested before the status
                // is read. A failed request still adds its latency.
                if (!r || r->status != 200) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    LoadResult out;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    // Percentiles are taken over all clients' samples together; averaging each client's own p99
    // would give a different figure.
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    out.requests = all.size();
    out.failures = failures;
    if (!all.empty()) {
        out.p50 = all[all.size() / 2];
        // Multiplying before dividing keeps the integer index exact: 1,000 samples give 990, and a
        // single sample gives 0.
        out.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        out.max = all.back();
    }
    return out;
}

void report(benchmark::State& state, const LoadResult& r) {
    state.counters["req_per_s"] = static_cast<double>(r.requests) / r.seconds;
    state.counters["p50_ms"] = r.p50;
    state.counters["p99_ms"] = r.p99;
    state.counters["max_ms"] = r.max;
    state.counters["requests"] = static_cast<double>(r.requests);
    state.counters["failures"] = static_cast<double>(r.failures);
    // A single failed request marks the benchmark as failed, since quick error answers would
    // distort the rate and latencies.
    if (r.failures > 0) state.SkipWithError("some requests failed");
}

// Arguments: players, client threads.
void BM_LeaderboardTop8(benchmark::State& state) {
    // Fetched before the timed loop, so seeding does not count as benchmark time.
    World& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        report(
            state,
            runLoad(w, static_cast<int>(state.range(1)), "/v1/leaderboard", [](int, std::size_t) {
                return std::string(R"({"statisticName":"Map1_Puntuation","maxResultsCount":8})");
            }));
    }
}

void BM_LeaderboardAroundPlayer(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // 104729 shares no factor with the board sizes, so a client visits every player before
        // repeating one. With 10,000 players, client 1 starts at 7919 and goes on to 2648.
        report(state,
               runLoad(w, static_cast<int>(state.range(1)), "/v1/leaderboard/around-player",
                       [&w](int c, std::size_t i) {
                           // A different player each time, anywhere on the board.
                           const auto& id =
                               w.playersIds[(static_cast<std::size_t>(c) * 7919 + i * 104729) %
                                            w.playersIds.size()];
                           return nlohmann::json{{"statisticName", "Map1_Puntuation"},
                                                 {"maxResultsCount", 1},
                                                 {"playerId", id}}
                               .dump();
                       }));
    }
}

void BM_UserDataUpdate(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The body names no player; only the client's ticket tells whose data is saved. Monedas
        // changes with each request, so successive saves differ.
        report(state, runLoad(w, static_cast<int>(state.range(1)), "/v1/user-data/update",
                              [](int c, std::size_t i) {
                                  // The game's main save batch: ten keys.
                                  nlohmann::json data = {{"Monedas", std::to_string(i)},
                                                         {"RamaB", "1"},
                                                         {"RamaE", "2"},
                                                         {"RamaL", "0"},
                                                         {"RamaR", "1"},
                                                         {"RamaEs", "0"},
                                                         {"RamaV", "3"},
                                                         {"RamaBom", "0"},
                                                         {"GradoMulti", "1"},
                                                         {"CantiMulti", std::to_string(c)}};
                                  return nlohmann::json{{"data", data}}.dump();
                              }));
    }
}

// Leaderboards next to each other at each size, smallest first (a world is seeded once per size).
void boardArgs(benchmark::internal::Benchmark* b) {
    // One iteration is enough because runLoad already lasts the configured time. Real time is used
    // because the work happens in other threads while this one waits in join.
    b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_LeaderboardTop8)->Args({10'000, 4})->Apply(boardArgs);
BENCHMARK(BM_LeaderboardAroundPlayer)->Args({10'000, 4})->Apply(boardArgs);
BENCHMARK(BM_LeaderboardTop8)->Args({100'000, 4})->Apply(boardArgs);
BENCHMARK(BM_LeaderboardAroundPlayer)->Args({100'000, 4})->Apply(boardArgs);
// Placed with the 100,000-player boards to reuse their world; moved elsewhere, it would force
// another seeding.
BENCHMARK(BM_UserDataUpdate)->Args({100'000, 4})->Apply(boardArgs);
BENCHMARK(BM_LeaderboardTop8)->Args({1'000'000, 4})->Apply(boardArgs);
BENCHMARK(BM_LeaderboardAroundPlayer)->Args({1'000'000, 4})->Apply(boardArgs);

}  // namespace

BENCHMARK_MAIN();
