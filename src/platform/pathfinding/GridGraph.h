#pragma once
// The walkability grid the path searches run on: square nodes laid over the world.
//
// Node (x, y) covers [origin + (x, y) * nodeSize, origin + (x + 1, y + 1) * nodeSize) and its
// centre is where waypoints are placed. A graph never changes once built; a changed map is a
// new graph with a new version, so cached search results keyed by version stay correct.
//
// Clearance: a node is blocked when a disc of the clearance radius centred on it would touch a
// wall. Points of a segment that only crosses walkable nodes are therefore at least
// clearance - nodeSize * 0.71 away from any wall; choose the clearance from the agent radius
// with that margin.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace lapida {

/// An axis-aligned blocked rectangle in world units (min corner inclusive, max corner inclusive).
struct WallRect {
    Vec2 min;
    Vec2 max;
};

/// Integer node coordinates; may lie outside the grid when converted from a far world point.
struct NodeCoord {
    int x = 0;
    int y = 0;
    constexpr bool operator==(const NodeCoord&) const = default;
};

class JumpTable;

class GridGraph {
  public:
    GridGraph() = default;

    /// A width x height grid of nodeSize squares from `origin`; a node is blocked when its centre
    /// lies in a wall or within `clearance` of one. nodeSize > 0, width and height >= 1.
    static GridGraph fromWalls(Vec2 origin, float nodeSize, int width, int height,
                               std::span<const WallRect> walls, float clearance);

    /// A grid from explicit cells, row by row (index y * width + x); non-zero is walkable.
    static GridGraph fromCells(int width, int height, std::span<const std::uint8_t> walkable,
                               Vec2 origin = {0, 0}, float nodeSize = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 origin() const { return origin_; }
    float nodeSize() const { return nodeSize_; }
    /// Unique per built graph in this process; 0 for an empty graph.
    std::uint64_t version() const { return version_; }
    int walkableCount() const { return walkableCount_; }

    bool inBounds(NodeCoord n) const {
        return n.x >= 0 && n.y >= 0 && n.x < width_ && n.y < height_;
    }
    /// False outside the grid.
    bool walkable(NodeCoord n) const { return inBounds(n) && cells_[index(n)] != 0; }

    /// The node containing a world point (floor), possibly outside the grid.
    NodeCoord nodeAt(Vec2 world) const;
    Vec2 nodeCenter(NodeCoord n) const;

    /// Connected region of a walkable node (8-connected moves without corner cutting connect
    /// exactly what 4-connected moves do); -1 for blocked or outside nodes. Two nodes have a
    /// path between them iff their regions are equal.
    int region(NodeCoord n) const { return walkable(n) ? region_[index(n)] : -1; }

    /// The walkable node whose centre is nearest to `world`, within `maxDistance` world units.
    /// When `preferRegion` >= 0, the nearest node of that region wins if it is within reach.
    /// Ties go to the lower row, then the lower column.
    std::optional<NodeCoord> nearestWalkable(Vec2 world, float maxDistance,
                                             int preferRegion = -1) const;

    /// True when every node the closed segment a-b touches is walkable (a segment through a
    /// node corner touches all four nodes there, so no corner is ever cut).
    bool segmentClear(Vec2 a, Vec2 b) const;
    /// The same test between two node centres, in exact integer arithmetic.
    bool segmentClear(NodeCoord a, NodeCoord b) const;

    // ---- raw layout for the searches ----
    // Cells are stored with a one-node blocked border so neighbour reads never leave the array.
    int stride() const { return width_ + 2; }
    int index(NodeCoord n) const { return (n.y + 1) * stride() + (n.x + 1); }
    NodeCoord coordOf(int index) const { return {index % stride() - 1, index / stride() - 1}; }
    const std::uint8_t* cells() const { return cells_.data(); }
    const std::int32_t* regions() const { return region_.data(); }
    /// Per padded cell, bit k set when move k is allowed from it (walkable target, and for a
    /// diagonal both side nodes walkable). Moves: +x, -x, +y, -y, (+x+y), (+x-y), (-x+y), (-x-y).
    const std::uint8_t* moves() const { return moves_.data(); }
    /// Move k's step, in the order of the move bits; and a diagonal move's length.
    static constexpr int kMoveDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kMoveDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    static constexpr double kDiagonal = 1.4142135623730950488;
    /// Move k's step between padded cell indices.
    std::array<std::int32_t, 8> moveOffsets() const {
        std::array<std::int32_t, 8> off{};
        for (int k = 0; k < 8; ++k) off[k] = kMoveDx[k] + kMoveDy[k] * stride();
        return off;
    }
    int cellCount() const { return static_cast<int>(cells_.size()); }
    /// Walkable nodes in a region (0 for an unknown one).
    int regionSize(int region) const;

    // Walkability as bits for scans that test 64 nodes at once: padded row py (or column px)
    // keeps padded position p at bit p + kBitMargin, with blocked margins on both sides.
    static constexpr int kBitMargin = 64;
    int bitWords() const { return bitWords_; }
    const std::uint64_t* rowBits(int py) const {
        return rowBits_.data() + static_cast<std::size_t>(py) * bitWords_;
    }
    const std::uint64_t* columnBits(int px) const {
        return colBits_.data() + static_cast<std::size_t>(px) * bitWords_;
    }

    /// Jump distances and goal bounds of this graph, built on first use (thread-safe; copies of
    /// a graph share them). Only for a non-empty graph.
    const JumpTable& jumpTable() const;
    /// True once jumpTable() has been built.
    bool hasJumpTable() const;

  private:
    void finish();  // regions, counts, version
    struct Lazy;

    int width_ = 0;
    int height_ = 0;
    Vec2 origin_{0, 0};
    float nodeSize_ = 1;
    std::uint64_t version_ = 0;
    int walkableCount_ = 0;
    std::vector<std::uint8_t> cells_;   // padded, 1 = walkable
    std::vector<std::int32_t> region_;  // padded, -1 for blocked
    std::vector<std::uint8_t> moves_;   // padded
    std::vector<std::int32_t> regionSizes_;
    int bitWords_ = 0;
    std::vector<std::uint64_t> rowBits_;
    std::vector<std::uint64_t> colBits_;
    std::shared_ptr<Lazy> lazy_;
};

}  // namespace lapida
