#pragma once
// The backend run inside the game's own process: a SQLite file in the user's data folder,
// 127.0.0.1 at a free port, its own worker threads. One command plays the whole game offline.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/BackendServer.h"

namespace lapida::server {

struct EmbeddedOptions {
    std::string titleId = "LAPIDA";
    bool devSignIn = true;  // the Google stand-in signs in through it; loopback only
    bool accessLog = false;
    int threads = 4;
    int keepAliveSeconds = 1;  // short: stopping waits for idle connections this long
    ServerLogSink log;         // empty: standard error
};

class EmbeddedServer {
  public:
    EmbeddedServer() = default;
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    /// Opens (creating) the database at `dbPath`, keeps the auth code key beside it
    /// ("<dbPath>.auth-key"), and serves `contentDir` on 127.0.0.1. Answers the port once the
    /// server accepts connections. Throws on failure; a second start while running throws.
    int start(const std::filesystem::path& dbPath, const std::filesystem::path& contentDir,
              EmbeddedOptions options = {});
    /// Stops serving and waits for the server thread. Safe to call when not running.
    void stop();

    bool running() const { return server_ != nullptr; }
    int port() const { return port_; }
    /// "http://127.0.0.1:PORT", or empty when not running.
    std::string baseUrl() const;

  private:
    std::unique_ptr<BackendServer> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace lapida::server
