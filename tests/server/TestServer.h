#pragma once
// A real lapida-server on 127.0.0.1 over a temporary SQLite file, and a small JSON client for it.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/BackendServer.h"
#include "server/Crypto.h"
#include "server/SqliteStorage.h"

namespace lapida::server::test {

using Json = nlohmann::json;

/// A fresh folder under the system temp dir, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("lapida-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct Reply {
    int status = 0;  // 0: no answer at all
    Json body;
    std::string text;
    httplib::Headers headers;
    std::string code() const {
        return body.contains("error") ? body["error"].value("code", "") : "";
    }
};

class TestServer {
  public:
    /// Starts with `tweak` applied to the settings, over `storage` (a fresh SQLite file when
    /// null). Rate limits are off unless `tweak` turns them on.
    explicit TestServer(std::function<void(ServerSettings&)> tweak = {},
                        std::shared_ptr<Storage> storage = nullptr) {
        ServerOptions o;
        o.settings.rateLimit.enabled = false;
        o.settings.accessLog = true;
        o.settings.threads = 4;
        o.settings.keepAliveSeconds = 0;  // the game's client keeps connections; stop at once
        o.settings.authCodeKey = randomBytes(32);
        // The calls around records (arguments, better runs, boards) are tested with bare
        // records; the record checks' own tests turn this off.
        o.settings.records.acceptWithoutReplay = true;
        if (tweak) tweak(o.settings);
        settings_ = o.settings;
        o.contentDir = dir_.path() / "content";
        std::filesystem::create_directories(o.contentDir);
        o.clockMs = [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count() +
                   offsetMs_.load();
        };
        o.log = [this](ServerLogLevel, const std::string& line) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        };
        storage_ = storage ? std::move(storage)
                           : std::make_shared<SqliteStorage>(dir_.path() / "backend.db");
        server_ = std::make_unique<BackendServer>(storage_, std::move(o));
        server_->onRequest([this](const CompletedRequest& r) {
            std::lock_guard lock(logMutex_);
            completed_.push_back(r);
        });
        port_ = server_->bind("127.0.0.1", 0);
        thread_ = std::thread([this] { server_->serve(); });
        while (!server_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestServer() {
        server_->stop();
        thread_.join();
    }

    int port() const { return port_; }
    Storage& storage() { return *storage_; }
    const ServerSettings& settings() const { return settings_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    /// Moves the server's clock forward.
    void advance(std::chrono::milliseconds d) { offsetMs_ += d.count(); }
    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex_);
        return logLines_;
    }
    /// Every request answered so far, as the completion hook saw it. The hook runs once an
    /// answer is written, which may be a moment after the client read it: waits (up to a few
    /// seconds) for at least `atLeast` of them.
    std::vector<CompletedRequest> completed(std::size_t atLeast = 0) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(logMutex_);
                if (completed_.size() >= atLeast) return completed_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(logMutex_);
        return completed_;
    }
    void writeContent(const std::string& name, const std::string& text) {
        std::ofstream(dir_.path() / "content" / name, std::ios::binary) << text;
    }

    Reply send(const std::string& method, const std::string& path, const std::string& body,
               const std::string& token = {}, const std::string& contentType = "application/json") {
        httplib::Client cli("127.0.0.1", port_);
        cli.set_read_timeout(10);
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        httplib::Result r = method == "GET" ? cli.Get(path.c_str(), h)
                                            : cli.Post(path.c_str(), h, body, contentType.c_str());
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.text = r->body;
        out.headers = r->headers;
        out.body = Json::parse(r->body, nullptr, false);
        return out;
    }
    Reply post(const std::string& path, const Json& body, const std::string& token = {}) {
        return send("POST", path, body.dump(), token);
    }
    Reply get(const std::string& path, const std::string& token = {}) {
        return send("GET", path, "", token);
    }

    /// Sends `request` as typed on one connection and answers everything read until it closes.
    std::string raw(const std::string& request) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        std::string out;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                out.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return out;
    }

    struct Login {
        std::string playerId, ticket, deviceId, secret;
        bool created = false;
    };
    /// Logs a fresh device in (creating its account) and answers its ids.
    Login newPlayer() {
        Login l;
        l.deviceId = "device-" + hexEncode(randomBytes(8));
        l.secret = hexEncode(randomBytes(32));
        Reply r =
            post("/v1/login/device",
                 {{"deviceId", l.deviceId}, {"installSecret", l.secret}, {"createAccount", true}});
        if (r.status == 200) {
            l.playerId = r.body["playerId"];
            l.ticket = r.body["sessionTicket"];
            l.created = r.body["newlyCreated"];
        }
        return l;
    }

  private:
    TempDir dir_;
    ServerSettings settings_;
    std::shared_ptr<Storage> storage_;
    std::unique_ptr<BackendServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<std::int64_t> offsetMs_{0};
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
    std::vector<CompletedRequest> completed_;
};

}  // namespace lapida::server::test
