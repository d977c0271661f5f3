#pragma once
// The metrics page on an address of its own ("metricsListen"), so it can stay on a private
// interface while the game's calls are public. Serves GET /metrics and nothing else.
#include <functional>
#include <memory>
#include <string>

#include "server/HttpServer.h"

namespace lapida::server {

class MetricsServer {
  public:
    /// `page` makes the exposition text at each scrape.
    explicit MetricsServer(std::function<std::string()> page);
    /// Binds `host`:`port` (0: a free port); answers the port. Throws on failure.
    int bind(const std::string& host, int port) { return http_.bind(host, port); }
    /// Serves until stop(); blocks the calling thread.
    void serve() { http_.serve(); }
    bool running() const { return http_.running(); }
    void stop() { http_.stop(); }

  private:
    HttpServer http_;
};

}  // namespace lapida::server
