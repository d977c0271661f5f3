#pragma once
// The game's outside world in one place, made at start-up: the backend (a configured
// `--backend URL`, or the embedded server started in this process on 127.0.0.1 with its SQLite
// file in the data folder), the device identity, the backend client, the addresses of the
// tuning table, language file and bug reports, the Google sign-in stand-in pointed at the
// backend, and the ads stand-in's frame step.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/BackendClient.h"
#include "platform/services/DeviceIdentity.h"

namespace lapida::server {
class EmbeddedServer;
}

namespace lapida::services {

struct OnlineOptions {
    std::string backendUrl = {};            // empty: run the embedded server
    std::filesystem::path dataDir = {};     // device identity and the embedded database
    std::filesystem::path contentDir = {};  // what the embedded server serves (assets/online)
    std::string titleId = "LAPIDA";         // the game's title id at the backend
};

/// The web addresses the game fetches and posts to directly.
struct Endpoints {
    std::string backend;
    std::string tuningTable;
    std::string languageFile;
    std::string bugReports;
};

class OnlineServices {
  public:
    /// Starts everything. Throws std::runtime_error when the embedded server cannot start.
    explicit OnlineServices(const OnlineOptions& options);
    /// Stops the embedded server (after the calls in flight are answered).
    ~OnlineServices();
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    /// The live instance, or null.
    static OnlineServices* get();
    /// The live instance's backend, or null; and whether it has a session (false without one).
    static BackendService* liveBackend();
    static bool liveBackendReady();

    BackendClient& backend() { return *backend_; }
    const DeviceIdentity& device() const { return device_; }
    const Endpoints& endpoints() const { return endpoints_; }
    const std::string& titleId() const { return titleId_; }
    /// True when the backend runs inside this process.
    bool embedded() const { return embedded_ != nullptr; }

    /// Adds the ads stand-in's frame step (ticks and draws the overlay) to `engine`.
    void attach(Engine& engine);

  private:
    class AdsSystem;
    // Shared, not unique: its deleter is bound where it is made, so builds without an embedded
    // server (the browser) need no definition of it.
    std::shared_ptr<server::EmbeddedServer> embedded_;
    std::unique_ptr<BackendClient> backend_;
    std::unique_ptr<AdsSystem> ads_;
    Engine* engine_ = nullptr;
    DeviceIdentity device_;
    Endpoints endpoints_;
    std::string titleId_;
};

}  // namespace lapida::services
