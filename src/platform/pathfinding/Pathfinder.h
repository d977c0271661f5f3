#pragma once
// From two world points to the waypoints an agent follows.
//
// The ends are placed on the grid (an end inside a wall or its clearance moves to the nearest
// walkable node), an optimal grid path is searched, and the path is pulled straight: corners
// that can be skipped with a clear line of sight are dropped. Waypoints exclude the start; every
// waypoint but the last is a node centre (so two agents on the same route name the same
// points), and the last is the goal itself when it stands on a walkable node, else the node the
// goal was moved to. Every segment between waypoints crosses walkable nodes only, and so does
// the one from the start to the first waypoint unless the start itself is inside a wall.
//
// Many requests share one goal (the character). Requests to a goal are counted; once a goal has
// had enough of them to pay for it, a goal field (exact distances from every node to that goal)
// is built, and later requests to the same goal node and graph just walk down it. One-off goals
// use an A* over jump points with the octile heuristic. The decision depends only on the
// sequence of requests, never on timing.
//
// Not thread-safe: one Pathfinder per thread. Steady-state requests do not allocate (the output
// vector keeps its capacity).
#include <cstdint>
#include <vector>

#include "platform/pathfinding/GoalField.h"
#include "platform/pathfinding/GridGraph.h"
#include "platform/pathfinding/PathSearch.h"

namespace lapida {

enum class PathError {
    None,
    NoGraph,       ///< the graph is empty
    StartBlocked,  ///< no walkable node within reach of the start
    GoalBlocked,   ///< no walkable node within reach of the goal
    Unreachable,   ///< start and goal are in regions no path joins
};

/// A short English text for a log line or a callback's error.
const char* pathErrorText(PathError e);

struct PathfinderOptions {
    /// How far (in nodes) an end inside a wall may be moved to reach a walkable node.
    int snapRadiusNodes = 8;
    /// Requests to one goal before its field is built: 0 picks it from the region size (about
    /// one request per `fieldNodesPerRequest` nodes, so the field costs about what the separate
    /// searches would have); 1 builds it on the first request.
    int fieldAfterRequests = 0;
    int fieldNodesPerRequest = 128;
};

/// How the last request was answered (for tests and benchmarks).
enum class PathMethod { None, SameNode, JumpPoint, GoalField };

class Pathfinder {
  public:
    explicit Pathfinder(PathfinderOptions options = {}) : options_(options) {}

    /// Fills `waypoints` (cleared first) with the path from `from` to `to` on `graph`.
    PathError findPath(const GridGraph& graph, Vec2 from, Vec2 to, std::vector<Vec2>& waypoints);

    /// Counts a request that will not be computed (cancelled), exactly as findPath would have,
    /// so the shared-goal decision does not depend on which requests were cancelled in time.
    void skip(const GridGraph& graph, Vec2 from, Vec2 to);

    /// The unsmoothed optimal corners and length (in nodes) of the last successful request.
    const std::vector<NodeCoord>& lastCorners() const { return corners_; }
    double lastLength() const { return length_; }
    PathMethod lastMethod() const { return method_; }
    std::uint64_t fieldBuilds() const { return fieldBuilds_; }

  private:
    struct Ends {
        NodeCoord start, goal;
        bool goalExact = false;  // the goal point itself stands on the goal node
        PathError error = PathError::None;
    };
    struct GoalCount {
        std::uint64_t version = 0;
        NodeCoord goal;
        int count = 0;
        std::uint64_t lastUse = 0;
    };
    Ends resolve(const GridGraph& graph, Vec2 from, Vec2 to) const;
    bool countAndWantField(const GridGraph& graph, NodeCoord goal);
    void smooth(const GridGraph& graph, Vec2 from, Vec2 to, bool goalExact,
                std::vector<Vec2>& out) const;

    PathfinderOptions options_;
    PathSearch search_;
    GoalField field_;
    std::vector<NodeCoord> corners_;
    double length_ = 0;
    PathMethod method_ = PathMethod::None;
    GoalCount counts_[4];
    std::uint64_t tick_ = 0;
    std::uint64_t fieldBuilds_ = 0;
};

}  // namespace lapida
