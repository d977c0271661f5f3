#pragma once
// The game-backend HTTP service: accounts, sessions, user data, statistics, leaderboards,
// server functions, content and bug reports, as JSON over HTTP (docs/backend-api.md).
// Holds no state that matters beyond its storage, so several instances can share a database.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/HttpServer.h"
#include "server/ServerSettings.h"
#include "server/Storage.h"

namespace lapida::server {

enum class ServerLogLevel { Info, Warning, Error };
using ServerLogSink = std::function<void(ServerLogLevel, const std::string&)>;

/// The version text the health call answers.
const char* serverVersion();

struct ServerOptions {
    ServerSettings settings;           // settings.authCodeKey must be filled (resolveAuthCodeKey)
    std::filesystem::path contentDir;  // holds tuning-table.json and language.json
    std::filesystem::path webDir;      // when set, its files are served outside /v1/ (the browser build)
    std::function<std::int64_t()> clockMs;  // ms since the epoch; empty means the system clock
    ServerLogSink log;                      // empty means standard error
    /// Where JSON access lines go ("accessLog": "json"), one whole line each; empty means `log`.
    std::function<void(const std::string&)> accessLog;
};

class BackendServer {
  public:
    /// Throws std::invalid_argument when the options cannot work (no auth code key).
    BackendServer(std::shared_ptr<Storage> storage, ServerOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    /// Binds `host`:`port`; port 0 picks a free port. Answers the port. Throws on failure.
    int bind(const std::string& host, int port);
    /// Serves on the bound socket until stop(); blocks the calling thread.
    void serve();
    /// True once serve() is accepting connections.
    bool running() const;
    /// Makes serve() return. Thread-safe; call it after running() turned true.
    void stop();

    /// The metrics page (Prometheus text format), or empty when metrics are off.
    std::string metricsPage() const;

    /// Adds a hook called once for every answered request (method, route, status, duration,
    /// client address), after its answer was written. The access log is one; call before serve().
    void onRequest(RequestHook hook);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lapida::server
