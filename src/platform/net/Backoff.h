#pragma once
// Capped exponential backoff with jitter, for every call to the outside that is retried (saves,
// records, bug reports, ad loads). Time is whatever clock the caller steps it with (game time,
// real time): the class keeps no clock of its own, so it is deterministic under test.
//
//   Backoff retry({.first = 1, .cap = 60});
//   on failure:  float wait = retry.failed(response.header("retry-after"));  // schedule in `wait` s
//   on success:  retry.succeeded();
#include <cstdint>
#include <string_view>

#include "platform/engine/Random.h"

namespace lapida::net {

struct BackoffOptions {
    double first = 1.0;   // seconds before the first retry
    double cap = 60.0;    // no wait grows past this (a Retry-After may ask for more, up to maxRetryAfter)
    double factor = 2.0;  // growth per consecutive failure
    double jitter = 0.2;  // each wait is drawn from [wait * (1 - jitter), wait]
    double maxRetryAfter = 3600.0;  // a server's Retry-After is honoured up to this
};

class Backoff {
public:
    explicit Backoff(BackoffOptions options = {}, std::uint64_t seed = 0x9e3779b97f4a7c15ull);

    /// One more consecutive failure: answers the seconds to wait before trying again. A
    /// `Retry-After` value (seconds, as an HTTP header gives it) waits at least that long.
    double failed(std::string_view retryAfter = {});
    /// The call went through: the next failure starts from `first` again.
    void succeeded() { failures_ = 0; }

    int failures() const { return failures_; }
    /// The wait the next failure would draw at most (no jitter), for display and tests.
    double nextCeiling() const;

    /// "120" → 120; an HTTP date or anything else → negative (ignored).
    static double parseRetryAfter(std::string_view value);

private:
    BackoffOptions options_;
    int failures_ = 0;
    Random random_;  // its own source: retry timing never moves the game's seeded randomness
};

}  // namespace lapida::net
