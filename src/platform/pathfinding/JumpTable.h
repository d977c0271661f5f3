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
    /// A box in padded coordinates; empty when minX > maxX.
    template <class T>
    struct Box {
        T minX, maxX, minY, maxY;
    };
    /// Everything a search reads at one node, together in memory: one cache line (narrow).
    /// Maps whose padded size fits 256 keep their boxes in bytes. The boxes are stored field by
    /// field (the eight minimum x together, ...), so a search tests all eight at once.
    template <class T>
    struct alignas(64) Cell {
        std::int16_t jump[8];
        T minX[8], minY[8], maxX[8], maxY[8];  // empty: minX > maxX, minY > maxY
        /// By the direction the node was reached in (8: the start), the directions a search
        /// looks in: carrying on (a diagonal also its two straight parts) and, arriving
        /// straight, the turns its forced sides add (see JumpTable.cpp).
        std::uint8_t look[9];
        std::int16_t x, y;  // the node, padded
    };
    using NarrowCell = Cell<std::uint8_t>;
    using WideCell = Cell<std::int16_t>;

    /// Builds both tables for `graph` with up to `threads` threads (at least one).
    JumpTable(const GridGraph& graph, int threads);

    /// Cells are kept for walkable nodes only: the cell of padded index i is compact()[i]
    /// (-1 for a blocked node); size() of them.
    const std::int32_t* compact() const { return compact_.data(); }
    std::size_t size() const { return narrow() ? narrow_.size() : wide_.size(); }

    /// True when the boxes are bytes (narrowCells()), else wideCells().
    bool narrow() const { return !narrow_.empty(); }
    const NarrowCell* narrowCells() const { return narrow_.data(); }
    const WideCell* wideCells() const { return wide_.data(); }

    /// Jump distance from padded cell `index` in direction `k` (see above); 0 when blocked.
    int jump(std::int32_t index, int k) const {
        const std::int32_t i = compact_[index];
        if (i < 0) return 0;
        return narrow() ? narrow_[i].jump[k] : wide_[i].jump[k];
    }
    /// The goal bounds of a direction as wide numbers.
    Box<std::int16_t> bounds(std::int32_t index, int k) const;

    /// Wall-clock time the build took, and the bytes the table holds.
    double buildSeconds() const { return buildSeconds_; }
    std::size_t bytes() const {
        return narrow_.size() * sizeof(NarrowCell) + wide_.size() * sizeof(WideCell) +
               compact_.size() * sizeof(std::int32_t);
    }

  private:
    void buildJumps(const GridGraph& graph);
    void buildBounds(const GridGraph& graph, int threads);

    std::vector<std::int16_t> jump_;         // while building: 8 per padded cell
    std::vector<Box<std::int16_t>> bounds_;  // while building: 8 per padded cell
    std::vector<std::int32_t> compact_;
    std::vector<NarrowCell> narrow_;
    std::vector<WideCell> wide_;
    double buildSeconds_ = 0;
};

}  // namespace lapida
