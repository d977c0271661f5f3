#pragma once
// Optimal grid searches: 8-connected moves, diagonal cost sqrt(2), a diagonal only when both
// side nodes are walkable (no corner cutting).
//
// Every search writes its path as corners: the start node, each node where the direction
// changes, and the goal node; consecutive corners lie on one straight or diagonal line whose
// nodes are all walkable. Lengths are in nodes. Buffers are kept between calls and stamped with
// a generation number instead of being cleared, so a search in steady state does not allocate.
// An object is not thread-safe; give each thread its own.
#include <cstdint>
#include <vector>

#include "platform/pathfinding/GridGraph.h"

namespace lapida {

class JumpTable;

class PathSearch {
  public:
    /// A* with the octile heuristic. Returns the path length, or -1 when goal is unreachable or
    /// either end is blocked.
    double astar(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                 std::vector<NodeCoord>& corners);

    /// The same optimal length with jump points (far fewer nodes opened on open maps), scanning
    /// for each jump as it goes.
    double jumpPoint(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                     std::vector<NodeCoord>& corners);

    /// The same optimal length with the graph's jump table: jumps are read, not scanned, and a
    /// direction whose goal bounds leave the goal out is never taken. The first call on a graph
    /// builds its table (see GridGraph::jumpTable). The fastest single-pair search here.
    double jumpPointPlus(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                         std::vector<NodeCoord>& corners);

    /// Nodes examined by the last search: a machine-independent measure of its cost.
    std::uint64_t lastWork() const { return work_; }

  private:
    struct Open {
        double f;
        float g;  // only breaks ties; the exact g lives in g_
        std::int32_t node;
    };
    void prepare(const GridGraph& graph);
    void push(double f, double g, std::int32_t node);
    Open pop();
    void relaxJump(std::int32_t from, std::int32_t to, std::int32_t step, std::int8_t dir);
    std::int32_t jumpStraight(int px, int py, int k);
    std::int32_t jumpDiagonal(int px, int py, int k);
    double finish(const GridGraph& graph, std::int32_t start, std::int32_t goal,
                  std::vector<NodeCoord>& corners);
    double heuristic(std::int32_t node) const;

    std::vector<double> g_;
    std::vector<std::int32_t> parent_;
    std::vector<std::uint32_t> seen_;    // == gen_: g_ and parent_ are from this search
    std::vector<std::uint32_t> closed_;  // == gen_: expanded in this search
    std::vector<std::int8_t> dir_;       // jump points: direction of arrival
    std::vector<Open> heap_;
    std::vector<std::int32_t> chain_;

    // jumpPointPlus: the nodes a search reaches, in a small open-addressed table keyed by the
    // node's cell in the jump table (a query reaches tens of nodes, so the table stays in the
    // first-level cache where one record per node of the map would not), and an indexed heap
    // (one entry per open node, improved in place, so no stale duplicates).
    struct Slot {
        double g;
        std::int32_t cell;    // the node's cell in the jump table
        std::uint32_t stamp;  // == gen_: this slot is from this search
        std::int32_t parent;  // slot
        std::int32_t pos;     // place in the heap; -1 once closed
        std::int16_t x, y;    // the node, padded
        std::int8_t dir;      // direction of arrival; 8 for the start
    };
    struct Entry {
        double f;
        float g;            // ties only
        std::int32_t node;  // slot
    };
    template <class CellT>
    double plusSearch(const GridGraph& graph, const CellT* table, const JumpTable& jt,
                      NodeCoord start, NodeCoord goal, std::vector<NodeCoord>& corners);
    std::int32_t slotFor(std::int32_t cell);
    void growSlots(std::int32_t& current, Entry* held);
    std::vector<Slot> slots_;
    std::vector<std::int32_t> moved_;
    std::vector<Slot> spare_;
    std::vector<std::int32_t> spareFrom_;
    std::uint32_t slotMask_ = 0;
    int slotShift_ = 0;
    std::vector<Entry> open_;
    std::size_t openSize_ = 0;
    static bool before(const Entry& a, const Entry& b);
    static void siftUp(Entry* heap, Slot* slots, std::size_t i, Entry e);
    static Entry openPop(Entry* heap, Slot* slots, std::size_t sizeAfter);
    void nextGeneration();
    std::uint32_t gen_ = 0;
    std::uint64_t work_ = 0;

    // Per search.
    const GridGraph* graph_ = nullptr;
    const std::uint8_t* cells_ = nullptr;
    std::int32_t stride_ = 0;
    std::int32_t goal_ = -1;
    int goalX_ = 0, goalY_ = 0;
};

/// Sum of the leg lengths of a corner list (straight legs 1 per node, diagonal sqrt(2)).
double cornerPathLength(const std::vector<NodeCoord>& corners);

}  // namespace lapida
