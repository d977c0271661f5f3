#pragma once
// A raw TCP client socket on loopback, for tests of the server's HTTP side under clients that
// misbehave; closed with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace lapida::server::test {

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
    /// True once the server has closed the connection (waits up to `waitMs` for it).
    bool closedWithin(int waitMs) {
        read("\x01never", waitMs);
        return closed_;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
};

}  // namespace lapida::server::test
