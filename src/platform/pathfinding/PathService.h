#pragma once
// The path service: agents ask for a path from A to B and get the waypoints (or an error) in a
// callback on the main thread.
//
// Requests are computed on one worker thread (Mode::Worker) or, for tests and replays, on the
// main thread at delivery (Mode::Deterministic). Either way callbacks run only inside
// deliverCompleted(), which the main thread calls once per frame, and always in request order;
// both modes give the same paths for the same sequence of requests. A request made during
// delivery is delivered on a later call.
//
// Every request belongs to a requester (one per agent). A requester can ask whether its last
// request is done (delivered or cancelled), cancel what it has outstanding, and goes away with
// removeRequester() or with its PathRequester handle; a cancelled request's callback never runs.
//
// All member functions are for the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/pathfinding/GridGraph.h"
#include "platform/pathfinding/Pathfinder.h"

namespace lapida {

struct PathResult {
    /// Waypoints after the start; the last is the goal (see Pathfinder). Empty on error.
    std::vector<Vec2> waypoints;
    /// Empty on success, else why no path was found.
    std::string error;
    bool ok() const { return error.empty(); }
};

using PathCallback = std::function<void(PathResult&&)>;

enum class PathServiceMode { Worker, Deterministic };

struct PathServiceOptions {
    PathServiceMode mode = PathServiceMode::Worker;
    PathfinderOptions pathfinder;
};

class PathService {
  public:
    using Mode = PathServiceMode;
    using Options = PathServiceOptions;
    /// 0 is never a valid requester.
    using RequesterId = std::uint64_t;
    struct Core;

    /// `graph` may be null (every request then fails with an error) and replaced later.
    explicit PathService(std::shared_ptr<const GridGraph> graph, Options options = {});
    /// Stops the worker; undelivered callbacks are dropped without running.
    ~PathService();
    PathService(const PathService&) = delete;
    PathService& operator=(const PathService&) = delete;

    /// Requests made from now on use `graph`; queued ones keep the graph they were made with.
    void setGraph(std::shared_ptr<const GridGraph> graph);
    std::shared_ptr<const GridGraph> graph() const;
    Mode mode() const;

    RequesterId addRequester();
    /// Cancels the requester's outstanding requests and retires the id.
    void removeRequester(RequesterId id);
    /// Queues a path request; false (and nothing queued) for an unknown requester.
    bool request(RequesterId id, Vec2 from, Vec2 to, PathCallback callback);
    /// Cancels the requester's outstanding requests; their callbacks will not run.
    void cancel(RequesterId id);
    /// True when the requester's last request has been delivered or cancelled (or it made none).
    bool isDone(RequesterId id) const;

    /// Runs the callbacks of completed requests, in request order, up to the first request still
    /// being computed. Deterministic mode computes each one here first. Returns callbacks run.
    std::size_t deliverCompleted();
    /// Worker mode: blocks until every queued request is computed (deterministic mode: no-op).
    void waitUntilComputed();
    /// Requests queued and not yet delivered or cancelled.
    std::size_t outstanding() const;

  private:
    friend class PathRequester;
    std::shared_ptr<Core> core_;
};

/// One agent's handle on the service: a requester that is removed (outstanding requests
/// cancelled) when the handle is destroyed. Safe to outlive the service; it then does nothing.
class PathRequester {
  public:
    PathRequester() = default;
    explicit PathRequester(PathService& service);
    ~PathRequester();
    PathRequester(PathRequester&& other) noexcept;
    PathRequester& operator=(PathRequester&& other) noexcept;
    PathRequester(const PathRequester&) = delete;
    PathRequester& operator=(const PathRequester&) = delete;

    /// False when there is no live service behind the handle.
    bool request(Vec2 from, Vec2 to, PathCallback callback);
    /// The last request was delivered or cancelled (true when there is no service).
    bool isDone() const;
    void cancel();
    /// Removes the requester now (as the destructor does).
    void reset();
    bool valid() const;

  private:
    std::weak_ptr<PathService::Core> core_;
    PathService::RequesterId id_ = 0;
};

}  // namespace lapida
