/*
 * Serves the metrics text over a small HTTP server of its own and answers any other method or path
 * with a JSON 404. The page function is moved into the request handler and called anew for each
 * matching request, so the text is as fresh as the scrape.
 */
#include "server/MetricsServer.h"

#include <nlohmann/json.hpp>

#include "server/Metrics.h"

namespace lapida::server {
namespace {

HttpLimits smallLimits() {
    HttpLimits l;
    l.workerThreads = 1;  // a scrape every few seconds
    l.maxConnections = 64;
    l.maxConnectionsPerClient = 16;
    l.maxBodyBytes = 1024;
    return l;
}

// The status goes unused because the body carries the code and message alone; the parameter is
// there for the shape HttpServer's error callback has.
std::string errorJson(int, const char* code, const char* message) {
    return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

}  // namespace

MetricsServer::MetricsServer(std::function<std::string()> page)
    : http_(
          smallLimits(),
          [page = std::move(page)](HttpRequest& req, std::function<void(HttpResponse)> done) {
              HttpResponse res;
              if (req.method == "GET" && req.path == "/metrics") {
                  res.route = "/metrics";
                  res.set_content(page(), Metrics::kContentType);
              } else {
                  res.status = 404;
                  res.set_content(errorJson(404, "not_found", "only /metrics is served here"),
                                  "application/json; charset=utf-8");
              }
              done(std::move(res));
          },
          errorJson) {}

}  // namespace lapida::server
