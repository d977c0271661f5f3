#pragma once
// Shared by the reliability tests: how long to run (a short version inside `make test`, the full
// one under `make test-reliability`, LAPIDA_RELIABILITY=full), raw loopback sockets from chosen
// source addresses (tests/server/RawConnection.h), and a lapida-server process that can be killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/server/RawConnection.h"

namespace lapida::reliability {

using server::test::RawConnection;

inline bool fullRun() {
    const char* v = std::getenv("LAPIDA_RELIABILITY");
    return v && std::string(v) == "full";
}

/// A value for the short run or the full one.
template <class T>
T pick(T shortRun, T full) {
    return fullRun() ? full : shortRun;
}

/// lapida-server as a child process over a SQLite file; kill() is kill -9.
class ServerProcess {
  public:
    ServerProcess(std::filesystem::path dir) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_ / "content");
        std::ofstream(dir_ / "config.json")
            << R"({"accessLog":false,"rateLimit":{"enabled":false},"threads":4})";
    }
    ~ServerProcess() { kill(); }

    /// Starts it and answers the port (0 when it did not come up).
    int start() {
        auto log = dir_ / "server.log";
        std::filesystem::remove(log);
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            std::string db = "sqlite:" + (dir_ / "backend.db").string();
            std::string content = (dir_ / "content").string();
            std::string config = (dir_ / "config.json").string();
            ::execl(LAPIDA_SERVER_BINARY, LAPIDA_SERVER_BINARY, "--listen", "127.0.0.1:0", "--db",
                    db.c_str(), "--content", content.c_str(), "--config", config.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            auto at = text.str().find("listening on 127.0.0.1:");
            if (at != std::string::npos) {
                auto rest = text.str().substr(at + 23);
                if (rest.find_first_of(" \n") != std::string::npos) return std::stoi(rest);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace lapida::reliability
