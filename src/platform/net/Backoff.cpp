/*
 * Turns a run of consecutive failures into a wait in seconds: nextCeiling() gives the capped
 * exponential bound, and failed() draws a jittered wait below it, which a parsed Retry-After can
 * lengthen.
 */
#include "platform/net/Backoff.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lapida::net {

Backoff::Backoff(BackoffOptions options, std::uint64_t seed) : options_(options), random_(seed) {}

double Backoff::nextCeiling() const {
    // With first 1, factor 2 and cap 60, failure counts 0, 3 and 6 give 1, 8 and 64, the last cut
    // to 60.
    double wait = options_.first * std::pow(options_.factor, std::min(failures_, 62));
    return std::min(wait, options_.cap);
}

double Backoff::failed(std::string_view retryAfter) {
    // Read before the count goes up, so the first failure is bounded by `first`, not `first *
    // factor`.
    double ceiling = nextCeiling();
    if (failures_ < 1000) ++failures_;
    double lo = ceiling * (1.0 - std::clamp(options_.jitter, 0.0, 1.0));
    double wait = lo + (ceiling - lo) * static_cast<double>(random_.value());
    double asked = parseRetryAfter(retryAfter);
    if (asked > 0) wait = std::max(wait, std::min(asked, options_.maxRetryAfter));
    return wait;
}

double Backoff::parseRetryAfter(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty() || value.size() > 9) return -1;
    long long seconds = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (ec != std::errc{} || end != value.data() + value.size() || seconds < 0) return -1;
    return static_cast<double>(seconds);
}

}  // namespace lapida::net
