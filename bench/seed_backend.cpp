// Seeds a SQLite backend for the load script (bench/backend-load.sh): players with statistics and
// the game's user data, and session tickets written to a file, one a line, for wrk to send.
//   seed_backend DB PLAYERS SESSIONS OUT_DIR
// OUT_DIR receives tickets.txt and players.txt (the player ids, one a line).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "SeededPlayers.h"
#include "server/Crypto.h"
#include "server/SqliteStorage.h"

int main(int argc, char** argv) {
    using namespace lapida::server;
    if (argc != 5) {
        std::fprintf(stderr, "usage: seed_backend DB PLAYERS SESSIONS OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[4];
    const int players = std::atoi(argv[2]);
    const int sessions = std::atoi(argv[3]);
    SqliteStorage storage(argv[1]);
    SeededPlayers seeded;
    std::vector<std::string> ids;
    std::vector<SeedPlayer> batch;
    for (int i = 0; i < players; ++i) {
        SeedPlayer p = seeded.make(i);
        ids.push_back(p.id);
        batch.push_back(std::move(p));
        if (batch.size() == 10'000 || i + 1 == players) {
            storage.seedPlayers(batch, 1);
            batch.clear();
        }
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::ofstream tickets(out / "tickets.txt");
    // Every session belongs to a different player, so writers do not all touch one row.
    for (int i = 0; i < sessions && i < players; ++i) {
        std::string token = base64UrlEncode(randomBytes(32));
        storage.createSession(sha256Hex(token),
                              ids[static_cast<std::size_t>(i) * 7919 % ids.size()], now,
                              now + 24 * 3600 * 1000LL);
        tickets << token << '\n';
    }
    std::ofstream list(out / "players.txt");
    for (const auto& id : ids) list << id << '\n';
    return 0;
}
