/*
 * Runs a BackendServer on a thread of its own, bound to loopback. The object counts as running
 * only after start() has seen the server accept connections; stop() then ends serving, joins the
 * thread and destroys the server, in that order.
 */
#include "server/EmbeddedServer.h"

#include <chrono>
#include <stdexcept>

#include "server/RecordChecks.h"

namespace lapida::server {

EmbeddedServer::~EmbeddedServer() {
    stop();
}

int EmbeddedServer::start(const std::filesystem::path& dbPath,
                          const std::filesystem::path& contentDir, EmbeddedOptions options) {
    if (server_) throw std::logic_error("the embedded server is already running");
    ServerOptions o;
    o.settings.titleId = options.titleId;
    o.settings.devSignIn = options.devSignIn;
    o.settings.accessLog = options.accessLog;
    o.settings.threads = options.threads;
    o.settings.keepAliveSeconds = options.keepAliveSeconds;
    o.contentDir = contentDir;
    o.settings.records.verifier = verifierBesideProgram();  // the game's own, when shipped with it
    o.log = options.log;
    // Must come before the server is built, whose constructor throws without a key.
    resolveAuthCodeKey(o.settings, dbPath.string() + ".auth-key");
    auto storage = openStorage("sqlite:" + dbPath.string());
    auto server = std::make_unique<BackendServer>(std::move(storage), std::move(o));
    int port = server->bind("127.0.0.1", 0);
    // The thread keeps this plain pointer; moving the unique_ptr into server_ later leaves the
    // object where it is.
    BackendServer* raw = server.get();
    thread_ = std::thread([raw] { raw->serve(); });
    // stop() only reaches a server that is listening, so do not hand out the port before.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!raw->running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Destroying or overwriting a thread that is still joinable would terminate the
            // program.
            thread_.detach();
            server.release();  // the thread may still use it; leaking is the safe choice here
            throw std::runtime_error("the embedded server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_ = std::move(server);
    port_ = port;
    return port;
}

void EmbeddedServer::stop() {
    if (!server_) return;
    server_->stop();
    // The thread is still inside serve() until joined, so the server must outlive it.
    if (thread_.joinable()) thread_.join();
    server_.reset();
    port_ = 0;
}

std::string EmbeddedServer::baseUrl() const {
    return server_ ? "http://127.0.0.1:" + std::to_string(port_) : std::string();
}

}  // namespace lapida::server
