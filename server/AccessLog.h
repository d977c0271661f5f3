#pragma once
// One line per answered request, for the operator: the route (never the path as sent, nor its
// query), the status, the duration and the client address. Never tickets, secrets, headers or
// bodies.
#include <cstdint>
#include <string>

#include "server/HttpServer.h"

namespace lapida::server {

/// "POST /v1/bug-reports 200 client=127.0.0.1"
std::string accessLogText(const CompletedRequest& r);
/// {"time":"2026-12-25T09:30:00.123Z","method":"POST","route":"/v1/bug-reports","status":200,
///  "durationMs":1.25,"client":"127.0.0.1"}; `nowMs` is the time of the line.
std::string accessLogJson(const CompletedRequest& r, std::int64_t nowMs);

}  // namespace lapida::server
