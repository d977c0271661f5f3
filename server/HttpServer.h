#pragma once
// The backend's HTTP/1.1 side: event-driven, so an idle or slow connection costs a socket, not a
// thread. A few I/O threads read and write every connection; request handlers run on a worker
// pool. Every request head and body has a deadline, idle keep-alive connections time out, open
// connections are capped in total and per client address (the oldest idle one is closed to make
// room), and an overloaded server answers 503 with Retry-After instead of going silent.
// Pipelined requests are read one after the other, so they are answered in order.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lapida::server {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent, query included
    std::string path;    // the target without its query
    std::string body;
    std::string peer_addr;    // the socket's peer address
    std::string remote_addr;  // the client's address (the peer unless a trusted proxy forwarded)
    std::vector<std::pair<std::string, std::string>> headers;

    bool has_header(std::string_view name) const;
    /// The first header of that name (case-insensitive), or "" when absent.
    std::string get_header_value(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    /// Set by the handler: the route it matched, for the completion hook ("" when none did).
    std::string route;

    void set_content(std::string text, std::string type) {
        body = std::move(text);
        content_type = std::move(type);
    }
    void set_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

/// Called once per answered request, after its answer was written (or failed to be), on an I/O
/// thread: keep it quick and thread-safe.
struct CompletedRequest {
    std::string method;
    std::string route;  // the matched route ("/v1/leaderboard"), or "" when none matched
    int status = 0;
    std::chrono::microseconds duration{0};  // from the whole request read to its answer written
    std::string peer;                       // the client address (as the rate limits see it)
};
using RequestHook = std::function<void(const CompletedRequest&)>;

/// Runs on a worker thread. `done` must be called exactly once, from any thread (a handler may
/// finish later, e.g. once the write it made is durable).
using HttpHandler = std::function<void(HttpRequest&, std::function<void(HttpResponse)> done)>;

struct HttpLimits {
    int workerThreads = 0;  // 0: one per core
    int ioThreads = 1;
    std::chrono::milliseconds headDeadline{10'000};   // first byte of a request to its whole head
    std::chrono::milliseconds bodyDeadline{30'000};   // whole head to whole body
    std::chrono::milliseconds writeDeadline{10'000};  // an answer to a client that stops reading
    std::chrono::milliseconds idleTimeout{5'000};     // keep-alive wait for the next request
    std::size_t maxHeaderBytes = 16 * 1024;           // request line and fields
    std::size_t maxHeaderCount = 64;
    std::size_t maxBodyBytes = 256 * 1024;
    // Paths (without the query) that take larger bodies than maxBodyBytes, with their limit.
    std::vector<std::pair<std::string, std::size_t>> largerBodies;
    std::size_t maxConnections = 10'000;  // lowered to what the file descriptor limit allows
    std::size_t maxConnectionsPerClient = 256;
    std::size_t maxQueuedRequests = 4096;  // handlers waiting or running; beyond: 503
    int retryAfterSeconds = 1;             // in 503 answers

    /// The body limit of a request for `target` ("/path?query").
    std::size_t bodyLimitFor(std::string_view target) const {
        std::string_view path = target.substr(0, target.find('?'));
        for (const auto& [p, limit] : largerBodies)
            if (p == path) return limit;
        return maxBodyBytes;
    }
    std::size_t largestBody() const {
        std::size_t n = maxBodyBytes;
        for (const auto& l : largerBodies) n = std::max(n, l.second);
        return n;
    }
};

/// The client a socket's peer stands for: trusted proxies are exempt from the per-client cap and
/// IPv6 peers share a /64. Given the peer address, answers the key to count it under, or "" for
/// no per-client cap.
using ConnectionKeyFn = std::function<std::string(const std::string& peer)>;

class HttpServer {
  public:
    /// `errorBody(status, code, message)` makes the body of answers the HTTP layer gives itself
    /// (unreadable request, head too large, overload), so they match the handler's error shape.
    HttpServer(HttpLimits limits, HttpHandler handler,
               std::function<std::string(int, const char*, const char*)> errorBody,
               ConnectionKeyFn connectionKey = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Adds a completion hook; call before serve().
    void onCompleted(RequestHook hook);

    /// Binds `host`:`port` (port 0: a free one). Answers the port. Throws on failure.
    int bind(const std::string& host, int port);
    /// Serves until stop(); blocks the calling thread (it becomes one of the I/O threads).
    void serve();
    bool running() const;
    /// Stops accepting, lets requests in progress finish (a few seconds at most), closes every
    /// connection and makes serve() return. Thread-safe.
    void stop();

    /// Open connections now (tests and metrics).
    std::size_t openConnections() const;

    struct Impl;  // shared with the connections it serves

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace lapida::server
