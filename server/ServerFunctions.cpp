#include "server/ServerFunctions.h"

#include <limits>

#include "server/ApiError.h"

namespace lapida::server {

namespace {

// The most a run can score in a second: its whole field cleared, every second. A field holds at
// most 150 zombies (1 point each), 12 ranged enemies (2 each) and 6 tombstones (5 each, dug or
// blown up), 204 points; refilling it takes the spawner many seconds, so no real run comes near.
constexpr std::int64_t kMaxPointsPerSecond = 150 * 1 + 12 * 2 + 6 * 5;
// A run is timed in whole seconds; none lasts a day.
constexpr std::int64_t kMaxRunSeconds = 24 * 60 * 60;

[[noreturn]] void badArgument(const std::string& message) {
    throw ApiError(400, "invalid_argument", message);
}

std::int64_t recordField(const Json& p, const std::string& name) {
    auto it = p.find(name);
    if (it == p.end()) badArgument("'" + name + "' is required");
    constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    std::int64_t v = -1;
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax))
            v = it->get<std::int64_t>();
    } else if (it->is_number_integer()) {
        v = it->get<std::int64_t>();
    }
    if (v < 0 || v > kMax)
        badArgument("'" + name + "' must be a whole number from 0 to 2147483647");
    return v;
}

// A run record: the map's two fields, the points and the whole seconds survived, and the run's
// replay (base64) that the record is checked by.
Json setRecord(RecordChecks& records, const std::string& playerId, const Json& p, int map,
               std::int64_t nowMs) {
    const std::string m = std::to_string(map);
    const std::string pointsField = "map" + m + "_Puntuation";
    const std::string timeField = "map" + m + "_Time";
    if (!p.is_object()) badArgument("the function parameter must be an object");
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() != pointsField && it.key() != timeField && it.key() != "replay")
            badArgument("unexpected field '" + it.key() + "'");
    }
    std::int64_t points = recordField(p, pointsField);
    std::int64_t time = recordField(p, timeField);
    if (time > kMaxRunSeconds)
        badArgument("'" + timeField + "' is more than a day (" + std::to_string(kMaxRunSeconds) +
                    " seconds)");
    // The first second counts whole: a run that ends within it still scored in it.
    if (points > kMaxPointsPerSecond * (time + 1))
        badArgument("'" + pointsField + "' cannot be scored in " + std::to_string(time) +
                    " seconds (at most " + std::to_string(kMaxPointsPerSecond) +
                    " points a second)");
    const std::string* replay = nullptr;
    if (auto it = p.find("replay"); it != p.end()) {
        if (!it->is_string()) badArgument("'replay' must be a base64 text");
        replay = it->get_ptr<const std::string*>();
    }
    return records.submit(playerId, map, points, time, replay, nowMs);
}

Json createRankingValues(Storage& storage, const std::string& playerId, const Json& p,
                         std::int64_t nowMs) {
    if (!p.is_object()) badArgument("the function parameter must be an object");
    int made = storage.createStatisticsIfAbsent(
        playerId, {"Map1_Puntuation", "Map1_Time", "Map2_Puntuation", "Map2_Time"}, nowMs);
    return {{"created", made}};
}

}  // namespace

Json executeServerFunction(Storage& storage, RecordChecks& records, const std::string& playerId,
                           const std::string& name, const Json& parameter, std::int64_t nowMs) {
    if (name == "createRankingValues")
        return createRankingValues(storage, playerId, parameter, nowMs);
    if (name == "setMap1Record") return setRecord(records, playerId, parameter, 1, nowMs);
    if (name == "setMap2Record") return setRecord(records, playerId, parameter, 2, nowMs);
    throw ApiError(404, "function_not_found", "there is no server function '" + name + "'");
}

}  // namespace lapida::server
