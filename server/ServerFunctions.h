#pragma once
// The server functions the game executes: "createRankingValues", "setMap1Record" and
// "setMap2Record". They are the only writers of the ranking statistics.
#include <cstdint>
#include <string>

#include "server/JsonInput.h"
#include "server/RecordChecks.h"
#include "server/Storage.h"

namespace lapida::server {

/// Runs function `name` for `playerId` with `parameter` and answers its result object.
/// Throws ApiError: 404 "function_not_found" for an unknown name, 400 "invalid_argument" for a
/// parameter that is not what the function takes. Records go through `records` (checked by
/// replaying them before they reach the statistics).
Json executeServerFunction(Storage& storage, RecordChecks& records, const std::string& playerId,
                           const std::string& name, const Json& parameter, std::int64_t nowMs);

}  // namespace lapida::server
