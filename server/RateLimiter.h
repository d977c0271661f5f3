#pragma once
// Per-client request budgets (token buckets). Kept in each server's memory: losing them on a
// restart only resets the budgets, and several instances each hold their own.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lapida::server {

struct RateRule {
    double perSecond = 1;  // refill rate
    double burst = 1;      // bucket size
};

class RateLimiter {
  public:
    /// Takes one request from `client`'s bucket named `bucket`. Answers 0 when allowed, else the
    /// whole seconds (at least 1) after which the next request will be.
    int take(const std::string& client, const char* bucket, const RateRule& rule,
             std::int64_t nowMs);

  private:
    struct Bucket {
        double tokens = 0;
        std::int64_t lastMs = 0;
    };
    void prune(std::int64_t nowMs);

    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::int64_t lastPruneMs_ = 0;
};

}  // namespace lapida::server
