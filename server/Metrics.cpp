/*
 * Keeps running counts of requests, storage calls and bug reports in memory and writes them out as
 * one text page when asked. The recording methods take the mutex for a few map updates, and
 * render() holds the same mutex while it builds the page, so the numbers on one page belong to the
 * same moment. An observation goes into a single histogram bucket, and the running totals that the
 * format wants are added up at rendering. The counts live as long as the object and start again
 * from zero with a new one.
 */
#include "server/Metrics.h"

#include <cstdio>
#include <set>

#include "server/BackendServer.h"

namespace lapida::server {
namespace {

// Label values are fixed names, but escaped all the same as the format asks.
std::string label(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out.push_back(c);
    }
    return out;
}

std::string number(double v) {
    char buf[40];
    // Nine significant digits without trailing zeros, so a bucket bound reads as it is written in
    // the source: 0.0025 gives "0.0025" and 10 gives "10". The longest result is far shorter than
    // the buffer.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// The method is text the client sent. Folding unknown ones into "other" keeps the number of series
// bounded, and lets render() write the method without escaping it.
std::string knownMethod(const std::string& m) {
    static const std::set<std::string> known = {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"};
    return known.count(m) ? m : "other";
}

void header(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

}  // namespace

void Metrics::Histogram::observe(double seconds) {
    ++count;
    sum += seconds;
    // The first bound that is not below the value takes it, so kBuckets must stay in ascending
    // order: 0.003 s passes 0.0025 and lands under 0.005. A value above 10 s lands in no bucket
    // and shows in count and sum alone.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            ++buckets[i];
            return;
        }
    }
}

void Metrics::requestDone(const CompletedRequest& r) {
    std::string route = r.route.empty() ? "unmatched" : r.route;
    double seconds = std::chrono::duration<double>(r.duration).count();
    std::lock_guard lock(mutex_);
    ++requests_[{route, knownMethod(r.method), r.status}];
    latency_[route].observe(seconds);
    if (r.status == 429) ++rateLimited_[route];
    // Counted on top of requests_, where the same answer stands under "unmatched". A 429 without a
    // route therefore adds to three counters: requests, rate limited and refused.
    if (r.route.empty() && r.status >= 400) ++refused_[r.status];
}

void Metrics::storageCall(const char* op, std::chrono::microseconds duration, bool failed) {
    std::lock_guard lock(mutex_);
    // The first call of an operation creates its zeroed histogram, so an operation has no line on
    // the page until it has run once. Failed calls are timed too.
    storage_[op].observe(std::chrono::duration<double>(duration).count());
    if (failed) ++storageErrors_[op];
}

void Metrics::bugReportsReceived(std::size_t n) {
    std::lock_guard lock(mutex_);
    bugReports_ += n;
}

void Metrics::bugReportsPurged(std::size_t n) {
    std::lock_guard lock(mutex_);
    bugReportsPurged_ += n;
}

std::string Metrics::render(std::size_t openConnections) const {
    std::lock_guard lock(mutex_);
    std::string out;
    auto histogram = [&out](const char* name, const char* key, const std::string& value, const Histogram& h) {
        std::string l = std::string(key) + "=\"" + label(value) + "\"";
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            // Stored counts of 2, 0 and 3 are written as 2, 2 and 5, since a bucket in this format
            // includes all the smaller ones.
            cumulative += h.buckets[i];
            out += std::string(name) + "_bucket{" + l + ",le=\"" + number(kBuckets[i]) + "\"} " +
                   std::to_string(cumulative) + "\n";
        }
        // Taken from h.count and not from the running total, which lacks the observations above
        // the last bound.
        out += std::string(name) + "_bucket{" + l + ",le=\"+Inf\"} " + std::to_string(h.count) + "\n";
        out += std::string(name) + "_sum{" + l + "} " + number(h.sum) + "\n";
        out += std::string(name) + "_count{" + l + "} " + std::to_string(h.count) + "\n";
    };

    header(out, "lapida_build_info", "gauge", "The server's version.");
    out += std::string("lapida_build_info{version=\"") + label(serverVersion()) + "\"} 1\n";
    header(out, "process_start_time_seconds", "gauge", "When the server started, in seconds since the epoch.");
    out += "process_start_time_seconds " + std::to_string(startSeconds_) + "\n";

    header(out, "lapida_http_requests_total", "counter", "Requests answered, by route, method and status.");
    for (const auto& [k, n] : requests_) {
        const auto& [route, method, status] = k;
        out += "lapida_http_requests_total{route=\"" + label(route) + "\",method=\"" + method + "\",status=\"" +
               std::to_string(status) + "\"} " + std::to_string(n) + "\n";
    }
    header(out, "lapida_http_request_duration_seconds", "histogram",
           "Time from a whole request read to its answer written, by route.");
    for (const auto& [route, h] : latency_) histogram("lapida_http_request_duration_seconds", "route", route, h);
    header(out, "lapida_http_rate_limited_total", "counter", "Requests refused by a rate limit (429), by route.");
    for (const auto& [route, n] : rateLimited_)
        out += "lapida_http_rate_limited_total{route=\"" + label(route) + "\"} " + std::to_string(n) + "\n";
    header(out, "lapida_http_refused_total", "counter",
           "Requests answered before any route: unknown calls, unreadable or oversized requests, overload.");
    for (const auto& [status, n] : refused_)
        out += "lapida_http_refused_total{status=\"" + std::to_string(status) + "\"} " + std::to_string(n) + "\n";
    header(out, "lapida_http_open_connections", "gauge", "Client connections open now.");
    out += "lapida_http_open_connections " + std::to_string(openConnections) + "\n";

    header(out, "lapida_storage_duration_seconds", "histogram", "Time of each database operation, by operation.");
    for (const auto& [op, h] : storage_) histogram("lapida_storage_duration_seconds", "operation", op, h);
    header(out, "lapida_storage_errors_total", "counter", "Database operations that failed, by operation.");
    for (const auto& [op, n] : storageErrors_)
        out += "lapida_storage_errors_total{operation=\"" + label(op) + "\"} " + std::to_string(n) + "\n";

    header(out, "lapida_bug_reports_received_total", "counter", "Bug report records received and stored.");
    out += "lapida_bug_reports_received_total " + std::to_string(bugReports_) + "\n";
    header(out, "lapida_bug_reports_purged_total", "counter", "Bug report records deleted by the retention rules.");
    out += "lapida_bug_reports_purged_total " + std::to_string(bugReportsPurged_) + "\n";
    return out;
}

}  // namespace lapida::server
