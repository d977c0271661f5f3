#pragma once
// A shared goal: every node's exact distance to one goal, for the many agents that seek it.
#include <cstdint>
#include <vector>

#include "platform/pathfinding/GridGraph.h"

namespace lapida {

/// Exact distances from every node of one region to a single goal (a reverse Dijkstra), with
/// each node's downhill moves. Built once per goal and graph version, then every start in the
/// region is answered by walking downhill, one read per step.
///
/// The field grows on demand: build() only seeds the goal, and a query settles the nodes out to
/// its start's distance (a horde around its target pays for the ground it covers, not the map).
/// Every node's distance and moves are the same however far the field has grown.
class GoalField {
  public:
    /// Starts the field for `goal` on `graph` (a blocked goal gives an empty field).
    void build(const GridGraph& graph, NodeCoord goal);
    /// Settles every node of the region now (the graph it was built on).
    void finish(const GridGraph& graph);
    /// True when built for this goal on this very graph version.
    bool matches(const GridGraph& graph, NodeCoord goal) const {
        return version_ != 0 && version_ == graph.version() && goal == goal_;
    }
    /// Distance from `n` to the goal, or -1 when `n` cannot reach it.
    double distance(const GridGraph& graph, NodeCoord n);
    /// The optimal path from `start` as corners (see PathSearch); returns its length or -1.
    double trace(const GridGraph& graph, NodeCoord start, std::vector<NodeCoord>& corners);
    /// Nodes settled since build().
    std::uint64_t lastWork() const { return work_; }

  private:
    void settle(const GridGraph& graph, std::int32_t node);
    void settleBucket(const GridGraph& graph);
    void forgetTraces(std::size_t cells);
    // Traces to a goal that stays put keep coming: past this many kept corners the walked
    // traces are forgotten, so the memory stays small (and the index fits its bits).
    static constexpr std::size_t kMaxWalked = std::size_t{1} << 16;

    std::vector<double> dist_;
    std::vector<double> unset_;  // dist_ before any node is reached, for this graph version
    std::uint64_t unsetFor_ = 0;
    // The traces walked since build(): per node, the heading a trace left it by and where that
    // trace's later corners start in walked_ (stamp << 32 | index << 3 | heading). The rest of
    // a trace depends only on the node and the heading it leaves by, so a later trace leaving
    // the same way copies it.
    std::vector<std::uint64_t> left_;
    std::vector<NodeCoord> walked_;
    std::uint32_t stamp_ = 0;
    std::vector<std::uint8_t> downhill_;  // per node: the moves that start an optimal path
    std::vector<std::int32_t> buckets_[3];
    std::size_t fill_[3] = {0, 0, 0};
    long long bucket_ = 0;  // the next bucket to settle: every node below it is final
    bool open_ = false;     // nodes still to settle
    std::uint64_t version_ = 0;
    NodeCoord goal_{};
    int region_ = -1;
    std::uint64_t work_ = 0;
};

}  // namespace lapida
