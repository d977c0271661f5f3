/*
 * Keeps one token bucket per client and bucket name, refilled by elapsed time whenever a request
 * arrives, with a single mutex held over both the lookup and the occasional pruning.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace lapida::server {

int RateLimiter::take(const std::string& client, const char* bucket, const RateRule& rule,
                      std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (nowMs - lastPruneMs_ > 60'000) prune(nowMs);
    auto [it, fresh] = buckets_.try_emplace(client + '\x1f' + bucket);
    Bucket& b = it->second;
    if (fresh) {
        b.tokens = rule.burst;
    } else {
        // A clock that steps back counts as no time passed, so tokens are never taken away.
        double elapsed = std::max<std::int64_t>(0, nowMs - b.lastMs) / 1000.0;
        b.tokens = std::min(rule.burst, b.tokens + elapsed * rule.perSecond);
    }
    b.lastMs = nowMs;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // With 0.25 tokens left and 0.5 per second, 0.75 / 0.5 = 1.5, answered as 2 seconds.
    double wait = (1.0 - b.tokens) / std::max(rule.perSecond, 1e-9);
    return std::max(1, static_cast<int>(std::ceil(wait)));
}

void RateLimiter::prune(std::int64_t nowMs) {
    lastPruneMs_ = nowMs;
    // A bucket idle for ten minutes is full again under any sane rule; forgetting it is free.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (nowMs - it->second.lastMs > 600'000)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

}  // namespace lapida::server
