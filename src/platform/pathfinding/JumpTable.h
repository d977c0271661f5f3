#pragma once
// What a search can learn once per graph, since a graph never changes after it is built:
//
// - jump distances: per node and direction, how far a jump-point search would travel before it
//   stops (a jump point, positive) or before a wall ends the line (zero or negative: minus the
//   walkable steps left), so a search reads a jump instead of scanning for it;
// - goal bounds: per node and direction, the box of every node that the move in that direction
//   starts an optimal path to. A search heading for a goal outside that box can skip the
//   direction: no optimal path starts that way.
//
// Directions and padded indices are the ones of GridGraph::moves(). Building the bounds costs one
// exact Dijkstra per walkable node (spread over a few threads); the jump distances are linear.
#include <cstdint>
#include <vector>

namespace lapida {

class GridGraph;

class JumpTable {
  public:
    struct Box {
        std::int16_t minX, maxX, minY, maxY;  // padded coordinates; empty when minX > maxX
    };

    /// Builds both tables for `graph` with up to `threads` threads (at least one).
    JumpTable(const GridGraph& graph, int threads);

    /// Jump distance from padded cell `index` in direction `k` (see above).
    int jump(std::int32_t index, int k) const {
        return jump_[static_cast<std::size_t>(index) * 8 + k];
    }
    const std::int16_t* jumps(std::int32_t index) const {
        return jump_.data() + static_cast<std::size_t>(index) * 8;
    }
    const Box* bounds(std::int32_t index) const {
        return bounds_.data() + static_cast<std::size_t>(index) * 8;
    }

    /// Wall-clock time the build took, and the bytes both tables hold.
    double buildSeconds() const { return buildSeconds_; }
    std::size_t bytes() const {
        return jump_.size() * sizeof(std::int16_t) + bounds_.size() * sizeof(Box);
    }

  private:
    void buildJumps(const GridGraph& graph);
    void buildBounds(const GridGraph& graph, int threads);

    std::vector<std::int16_t> jump_;  // 8 per padded cell
    std::vector<Box> bounds_;         // 8 per padded cell
    double buildSeconds_ = 0;
};

}  // namespace lapida
