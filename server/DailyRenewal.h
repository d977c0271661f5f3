#pragma once
// The daily reward renews on the backend: at a player's first login of a new UTC day the
// stored "RecompensaDiaria" flag is cleared, so the game offers the reward again. The game
// itself only ever sets the flag.
#include <cstdint>
#include <string>

#include "server/Storage.h"

namespace lapida::server {

/// The user-data key of the daily-reward flag and the text that clears it.
inline constexpr const char* kDailyRewardKey = "RecompensaDiaria";
inline constexpr const char* kDailyRewardCleared = "False";

/// Whole UTC days since the epoch for a time in ms since the epoch (negative times round down).
std::int64_t utcDay(std::int64_t nowMs);

/// Called on every successful login, before the session is answered. At the first login of a
/// UTC day, clears the daily-reward flag when it is stored and set. Answers whether it cleared.
bool renewDailyReward(Storage& storage, const std::string& playerId, std::int64_t nowMs,
                      std::size_t maxKeys);

}  // namespace lapida::server
