/*
 * Formats a finished request as one log line, either plain text or JSON, from the request's fields
 * and, for JSON, the caller's clock.
 */
#include "server/AccessLog.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace lapida::server {

std::string accessLogText(const CompletedRequest& r) {
    return r.method + " " + (r.route.empty() ? std::string("-") : r.route) + " " + std::to_string(r.status) +
           " client=" + r.peer;
}

std::string accessLogJson(const CompletedRequest& r, std::int64_t nowMs) {
    std::time_t t = static_cast<std::time_t>(nowMs / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    // strftime returned the 19 characters written, so the milliseconds overwrite its terminator:
    // 1500 ms ends in "01.500Z".
    std::snprintf(stamp + n, sizeof stamp - n, ".%03dZ", static_cast<int>(nowMs % 1000));
    nlohmann::ordered_json j;
    j["time"] = stamp;
    j["method"] = r.method;
    j["route"] = r.route.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.route);
    j["status"] = r.status;
    // Three decimals are kept: a count of 1250 gives 1.25.
    j["durationMs"] = static_cast<double>(r.duration.count()) / 1000.0;
    j["client"] = r.peer;
    // Indent -1 keeps the object on one line; invalid UTF-8 is replaced, where the default handler
    // would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lapida::server
