#pragma once
// What the operator scrapes from GET /metrics (with "metrics": true), in the Prometheus text
// format 0.0.4, written by hand: a few counters and histograms need no library, and the one in
// Debian (prometheus-cpp) brings its own HTTP server, which we do not want beside ours.
//
// Requests are counted by route, method and status from the server's completion hook, with a
// latency histogram per route; 429 answers are the rate-limited ones and answers without a route
// (unknown calls, unreadable requests, overload) the refused ones. The storage layer's calls are
// timed and their failures counted (MeteredStorage), bug reports are counted as they are stored,
// and open connections are read when the page is made. Labels only ever hold fixed route and
// operation names, never a path or anything a client chose.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "server/HttpServer.h"

namespace lapida::server {

class Metrics {
  public:
    /// Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                        0.025,  0.05,  0.1,    0.25,  0.5,
                                                        1,      2.5,   5,      10};

    /// The completion hook: one answered request.
    void requestDone(const CompletedRequest& r);
    /// One storage call named `op` took `duration`; `failed` when it threw.
    void storageCall(const char* op, std::chrono::microseconds duration, bool failed);
    /// Bug reports stored (repeats of stored ones included: they were received).
    void bugReportsReceived(std::size_t n);
    /// Reports deleted by the retention rules.
    void bugReportsPurged(std::size_t n);

    /// The exposition page. `openConnections` is read by the caller at that moment.
    std::string render(std::size_t openConnections) const;

    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

  private:
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> buckets{};  // not cumulative; summed on render
        std::uint64_t count = 0;
        double sum = 0;
        void observe(double seconds);
    };

    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, int>, std::uint64_t> requests_;  // route, method, status
    std::map<std::string, Histogram> latency_;                                   // by route
    std::map<std::string, std::uint64_t> rateLimited_;                           // by route
    std::map<int, std::uint64_t> refused_;                                       // by status
    std::map<std::string, Histogram> storage_;                                   // by operation
    std::map<std::string, std::uint64_t> storageErrors_;
    std::uint64_t bugReports_ = 0;
    std::uint64_t bugReportsPurged_ = 0;
    std::int64_t startSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
};

}  // namespace lapida::server
