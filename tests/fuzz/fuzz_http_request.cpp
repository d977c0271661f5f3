// Whole requests, bytes as a client sends them, to a real server in this process (SQLite in a
// temporary folder, dev sign-in on, short deadlines). Each input goes on a fresh connection that
// is then half-closed; whatever the bytes, the server must answer or close, and keep serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "server/BackendServer.h"
#include "server/Crypto.h"
#include "server/SqliteStorage.h"

using namespace lapida::server;

namespace {

int port = 0;

int connectToServer() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) __builtin_trap();
    return fd;
}

// Sends, half-closes and reads until the server closes; traps when it never does.
std::string exchange(const std::string& bytes) {
    int fd = connectToServer();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may close early on a refused head
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string out;
    char buf[8192];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20'000) <= 0) __builtin_trap();  // hung on a half-closed connection
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    // Close with a reset: a normal close leaves the client side in TIME_WAIT, and at a thousand
    // inputs a second the loopback runs out of ephemeral ports within a minute.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto dir = std::filesystem::temp_directory_path() /
                      ("lapida-fuzz-http-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "content");
    std::ofstream(dir / "content" / "language.json") << "{\"es\":{},\"en\":{}}";
    ServerOptions o;
    o.settings.authCodeKey = randomBytes(32);
    o.settings.devSignIn = true;
    o.settings.accessLog = false;
    o.settings.rateLimit.enabled = false;
    o.settings.threads = 2;
    o.settings.requestHeadTimeoutSeconds = 2;
    o.settings.requestBodyTimeoutSeconds = 2;
    o.contentDir = dir / "content";
    o.log = [](ServerLogLevel, const std::string&) {};
    // Never destroyed: it serves until the process ends.
    static BackendServer* server =
        new BackendServer(std::make_shared<SqliteStorage>(dir / "backend.db"), std::move(o));
    port = server->bind("127.0.0.1", 0);
    std::thread([] { server->serve(); }).detach();
    while (!server->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exchange(std::string(reinterpret_cast<const char*>(data), size));
    // Still serving after it (checked every so often: each check is a round trip).
    static unsigned runs = 0;
    if (++runs % 32 != 0) return 0;
    std::string health = exchange("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    if (health.find("\"status\":\"ok\"") == std::string::npos) __builtin_trap();
    return 0;
}
