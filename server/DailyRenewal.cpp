/*
 * Clears a player's daily-reward flag at the first login of a UTC day. The stored day mark decides
 * whether the user data is read at all, so later logins that day stop early.
 */
#include "server/DailyRenewal.h"

#include <algorithm>
#include <cctype>

namespace lapida::server {

namespace {
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Ignores case; any other stored text counts as set.
bool isFalse(std::string v) {
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return v == "false";
}
}  // namespace

std::int64_t utcDay(std::int64_t nowMs) {
    std::int64_t d = nowMs / kDayMs;
    // Division truncates toward zero, so -1 ms would land in day 0; the remainder check makes it
    // day -1.
    return (nowMs % kDayMs < 0) ? d - 1 : d;
}

bool renewDailyReward(Storage& storage, const std::string& playerId, std::int64_t nowMs,
                      std::size_t maxKeys) {
    if (!storage.markLoginDay(playerId, utcDay(nowMs))) return false;
    auto data = storage.getUserData(playerId);
    auto it = data.find(kDailyRewardKey);
    // A flag never stored (a new account) is written by the game with its first save.
    if (it == data.end() || isFalse(it->second)) return false;
    return storage.updateUserData(playerId, {{kDailyRewardKey, kDailyRewardCleared}}, maxKeys,
                                  nowMs) == UpdateOutcome::Updated;
}

}  // namespace lapida::server
