#pragma once
// Shared by the reliability tests: how long to run (a short version inside `make test`, the full
// one under `make test-reliability`, LAPIDA_RELIABILITY=full), raw loopback sockets from chosen
// source addresses, and a lapida-server process that can be killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace lapida::reliability {

inline bool fullRun() {
    const char* v = std::getenv("LAPIDA_RELIABILITY");
    return v && std::string(v) == "full";
}

/// A value for the short run or the full one.
template <class T>
T pick(T shortRun, T full) {
    return fullRun() ? full : shortRun;
}

/// A TCP connection to 127.0.0.1:port from `source` (any 127/8 address: loopback only).
class RawConnection {
  public:
    RawConnection(int port, const std::string& source = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool ok() const { return ok_; }
    bool send(const std::string& s) {
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    /// Reads until `until` shows up, the peer closes, or nothing comes for `waitMs`.
    std::string read(const std::string& until = {}, int waitMs = 10'000) {
        std::string out;
        char buf[8192];
        while (until.empty() || out.find(until) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0) break;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    /// True when the server has closed it (nothing is expected on an idle connection).
    bool closedByServer() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
    }
    bool closed() const { return closed_; }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
};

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
