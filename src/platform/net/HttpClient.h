#pragma once
// HTTP requests for the game, on libcurl: one worker thread drives every transfer with curl's
// multi interface; each answer is handed back on the main thread (through the main-thread
// queue), as a callback or as a result a frame routine can co_await.
//
//   Future<HttpResponse> answer = HttpClient::shared().fetch({.url = endpoint});
//   const HttpResponse& r = co_await answer;
//   if (r.networkError) Log::info(r.error); else parse(r.body);
//
// Make the future before the co_await, as above: GCC 12 mishandles a temporary request built
// inside the co_await operand (it frees memory of the routine's frame).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Future.h"
#include "platform/engine/MainThread.h"

namespace lapida::net {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url = {};
    std::vector<std::pair<std::string, std::string>> headers = {};
    std::string body = {};             // sent with POST
    double timeoutSeconds = 0;         // whole transfer; 0: no limit of its own
    double connectTimeoutSeconds = 4;  // a few seconds: a dead address must not hold a start
    long maxRedirects = 10;            // 0: redirects are not followed
};

struct HttpResponse {
    /// No HTTP answer arrived: no connection, unknown host, time-out, connection lost, or an
    /// answer over the size limit. `error` says which; `status` is 0.
    bool networkError = false;
    std::string error;
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
    std::string effectiveUrl;                                  // after redirects

    /// An answer with a status of 400 or more.
    bool httpError() const { return !networkError && status >= 400; }
    bool ok() const { return !networkError && status >= 200 && status < 300; }
    /// The first header of that name (any case), or empty.
    std::string header(std::string_view name) const;
};

class HttpClient {
  public:
    /// Largest answer body kept; a longer one ends the transfer as a network error.
    static constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;

    HttpClient();
    /// Stops the worker. Transfers still running end with a network error "cancelled", handed
    /// to the main thread like any answer.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Thread-safe. Starts `request`; `done` runs later on the main thread, exactly once. An
    /// unsupported method or an empty URL is answered as a network error, also later.
    void send(HttpRequest request, std::function<void(const HttpResponse&)> done);
    /// Main thread. The same as an awaitable result.
    Future<HttpResponse> fetch(HttpRequest request);

    /// Requests whose handler has not run yet.
    std::size_t inFlight() const { return inFlight_->load(); }
    /// Requests still on the wire (answers waiting in the main-thread queue not counted).
    std::size_t transfersRunning() const { return transfers_.load(); }

    /// The game's client (made on first use, lives until exit).
    static HttpClient& shared();

    /// One transfer, as a back end keeps it (libcurl on the desktop, fetch in the browser).
    struct Job;

  private:
    void run();
    void wake();

    std::mutex mutex_;
    std::vector<std::unique_ptr<Job>> pending_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> transfers_{0};
    // Shared with the posted answers, which may run after the client is gone.
    std::shared_ptr<std::atomic<std::size_t>> inFlight_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    void* multi_ = nullptr;  // CURLM*
    std::thread worker_;
};

/// For the back ends: hands `response` to `done` on the main thread. The request counts in
/// `inFlight` until its handler has run, or until the answer is dropped unrun (an engine's end
/// clears the main-thread queue), so a dropped answer does not count for ever.
inline void deliverAnswer(std::function<void(const HttpResponse&)> done, HttpResponse response,
                          std::shared_ptr<std::atomic<std::size_t>> inFlight) {
    struct Counted {
        explicit Counted(std::shared_ptr<std::atomic<std::size_t>> c) : counter(std::move(c)) {}
        ~Counted() { end(); }
        void end() {
            if (counter) --*counter;
            counter.reset();
        }
        std::shared_ptr<std::atomic<std::size_t>> counter;
    };
    auto counted = std::make_shared<Counted>(std::move(inFlight));
    postToMainThread([done = std::move(done), response = std::move(response), counted] {
        counted->end();
        if (done) done(response);
    });
}

}  // namespace lapida::net
