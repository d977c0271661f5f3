/*
 * Turns two world points into waypoints. resolve places both ends on walkable nodes and compares
 * their regions; findPath then takes grid corners from the goal field or from a jump point search,
 * and smooth drops the corners that a clear line of sight makes needless. countAndWantField steers
 * that choice from a small table of recent goals, which skip also feeds without searching. The
 * corners, length and method stay in members until the next findPath.
 */
#include "platform/pathfinding/Pathfinder.h"

#include <algorithm>
#include <cmath>

namespace lapida {

const char* pathErrorText(PathError e) {
    switch (e) {
        case PathError::None:
            return "";
        case PathError::NoGraph:
            return "no path grid is loaded";
        case PathError::StartBlocked:
            return "no walkable node near the start";
        case PathError::GoalBlocked:
            return "no walkable node near the goal";
        case PathError::Unreachable:
            return "the goal cannot be reached from the start";
    }
    return "unknown path error";
}

Pathfinder::Ends Pathfinder::resolve(const GridGraph& graph, Vec2 from, Vec2 to) const {
    Ends e;
    if (graph.width() == 0) {
        e.error = PathError::NoGraph;
        return e;
    }
    // NaN or infinite coordinates are reported as a blocked end before nodeAt has to turn them
    // into a node.
    auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    if (!finite(from)) {
        e.error = PathError::StartBlocked;
        return e;
    }
    if (!finite(to)) {
        e.error = PathError::GoalBlocked;
        return e;
    }
    const float reach = static_cast<float>(options_.snapRadiusNodes) * graph.nodeSize();
    e.start = graph.nodeAt(from);
    if (!graph.walkable(e.start)) {
        const auto snapped = graph.nearestWalkable(from, reach);
        if (!snapped) {
            e.error = PathError::StartBlocked;
            return e;
        }
        e.start = *snapped;
    }
    // Taken after the start has been snapped, because both the goal's snapping and the final
    // comparison depend on the region the path really begins in.
    const int region = graph.region(e.start);
    e.goal = graph.nodeAt(to);
    if (graph.walkable(e.goal)) {
        e.goalExact = true;
    } else {
        // Prefer the start's side of a thin wall the goal is pressed against.
        const auto snapped = graph.nearestWalkable(to, reach, region);
        if (!snapped) {
            e.error = PathError::GoalBlocked;
            return e;
        }
        e.goal = *snapped;
    }
    // Comparing region labels rejects a hopeless request without searching the grid.
    if (graph.region(e.goal) != region) e.error = PathError::Unreachable;
    return e;
}

bool Pathfinder::countAndWantField(const GridGraph& graph, NodeCoord goal) {
    ++tick_;
    GoalCount* slot = nullptr;
    // The version is part of the key, so requests counted on one version of the graph do not count
    // for another.
    for (GoalCount& c : counts_)
        if (c.version == graph.version() && c.goal == goal) slot = &c;
    if (!slot) {
        // Reuses the slot with the oldest use. Untouched slots have lastUse 0 while tick_ is at
        // least 1 here, so they are filled before a counted goal is dropped.
        slot = &counts_[0];
        for (GoalCount& c : counts_)
            if (c.lastUse < slot->lastUse) slot = &c;
        *slot = GoalCount{graph.version(), goal, 0, 0};
    }
    slot->lastUse = tick_;
    ++slot->count;
    int threshold = options_.fieldAfterRequests;
    // With the default 128 nodes per request, a region of 6400 nodes needs 50 requests; one of 200
    // gives 1, which the clamp raises to 2, so a single request never builds a field in this mode.
    if (threshold <= 0)
        threshold = std::clamp(
            graph.regionSize(graph.region(goal)) / std::max(1, options_.fieldNodesPerRequest), 2,
            1 << 20);
    return slot->count >= threshold;
}

void Pathfinder::skip(const GridGraph& graph, Vec2 from, Vec2 to) {
    const Ends e = resolve(graph, from, to);
    // Requests whose ends share a node are left out because findPath answers them without counting
    // either.
    if (e.error == PathError::None && !(e.start == e.goal)) countAndWantField(graph, e.goal);
}

PathError Pathfinder::findPath(const GridGraph& graph, Vec2 from, Vec2 to,
                               std::vector<Vec2>& waypoints) {
    waypoints.clear();
    corners_.clear();
    // An optimal path visits a node at most once: with room for every node, a path longer than
    // any before never takes memory in the middle of a run.
    if (const auto nodes = static_cast<std::size_t>(graph.cellCount()); corners_.capacity() < nodes)
        corners_.reserve(nodes);
    length_ = 0;
    method_ = PathMethod::None;
    const Ends e = resolve(graph, from, to);
    if (e.error != PathError::None) return e.error;

    if (e.start == e.goal) {
        corners_.push_back(e.start);
        method_ = PathMethod::SameNode;
    } else {
        // Runs before the field is tested, so requests served by an existing field still raise the
        // count and keep the goal's slot recent. A matching field is used even if the count has
        // started again.
        const bool wantField = countAndWantField(graph, e.goal);
        if (field_.matches(graph, e.goal) || wantField) {
            if (!field_.matches(graph, e.goal)) {
                field_.build(graph, e.goal);
                ++fieldBuilds_;
            }
            length_ = field_.trace(graph, e.start, corners_);
            method_ = PathMethod::GoalField;
        } else {
            length_ = search_.jumpPointPlus(graph, e.start, e.goal, corners_);
            method_ = PathMethod::JumpPoint;
        }
        if (length_ < 0) return PathError::Unreachable;  // regions said otherwise; be safe
    }
    smooth(graph, from, to, e.goalExact, waypoints);
    return PathError::None;
}

// Greedy string pulling: from the current anchor (first the start point itself), go to the
// farthest following point still in clear sight, scanning forward until the first blocked one.
void Pathfinder::smooth(const GridGraph& graph, Vec2 from, Vec2 to, bool goalExact,
                        std::vector<Vec2>& out) const {
    const std::size_t nodes = corners_.size();
    // An exact goal adds `to` as one more point after the node centres: with three corners, index
    // 3 is `to`. If the goal was moved, the last corner ends the path.
    const std::size_t count = nodes + (goalExact ? 1 : 0);
    auto point = [&](std::size_t k) { return k < nodes ? graph.nodeCenter(corners_[k]) : to; };
    // Stands for `from`, which is not among the corners; the largest size_t cannot be mistaken for
    // a real index.
    constexpr std::size_t kStart = static_cast<std::size_t>(-1);
    auto visible = [&](std::size_t anchor, std::size_t k) {
        if (anchor != kStart && anchor < nodes && k < nodes)
            return graph.segmentClear(corners_[anchor], corners_[k]);
        return graph.segmentClear(anchor == kStart ? from : point(anchor), point(k));
    };
    std::size_t anchor = kStart;
    std::size_t next = 0;
    while (next < count) {
        // The next point is accepted without a sight test, so each round moves forward. If the
        // start sees points 1 and 2 but not 3, point 2 is output and the scan goes on from there
        // with point 3.
        std::size_t best = next;
        for (std::size_t k = next + 1; k < count && visible(anchor, k); ++k) best = k;
        out.push_back(point(best));
        anchor = best;
        next = best + 1;
    }
}

}  // namespace lapida
