#pragma once
// The shared-goal field as it was before the field kept each node's optimal moves: the baseline
// that bench_pathfinding measures the current GoalField against. Header-only, bench use only.
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/pathfinding/GridGraph.h"

namespace lapida::baseline {

class TodayGoalField {
  public:
    void build(const GridGraph& graph, NodeCoord goal);
    bool matches(const GridGraph& graph, NodeCoord goal) const {
        return version_ != 0 && version_ == graph.version() && goal == goal_;
    }
    double distance(const GridGraph& graph, NodeCoord n) const;
    double trace(const GridGraph& graph, NodeCoord start, std::vector<NodeCoord>& corners) const;

  private:
    static constexpr double kSqrt2 = 1.4142135623730950488;
    std::vector<double> dist_;
    std::vector<std::int32_t> buckets_[3];
    std::uint64_t version_ = 0;
    NodeCoord goal_{};
    int region_ = -1;
    std::uint64_t work_ = 0;
};

inline void TodayGoalField::build(const GridGraph& graph, NodeCoord goal) {
    version_ = graph.version();
    goal_ = goal;
    region_ = graph.region(goal);
    work_ = 0;
    const std::size_t cells = static_cast<std::size_t>(graph.cellCount());
    if (dist_.size() < cells) dist_.resize(cells);
    if (region_ < 0) return;
    // Only this region's nodes are written, and only they are ever read back.
    constexpr double kUnset = std::numeric_limits<double>::infinity();
    const std::int32_t* regions = graph.regions();
    for (std::size_t i = 0; i < cells; ++i)
        if (regions[i] == region_) dist_[i] = kUnset;

    // Dijkstra with buckets one unit wide. Every move costs at least 1, so nothing taken from
    // bucket k can improve another node of bucket k: the order inside a bucket does not matter
    // and each bucket is final when reached. Moves cost at most sqrt(2) < 2, so three buckets in
    // a ring hold everything still open.
    const std::uint8_t* moves = graph.moves();
    const std::int32_t st = graph.stride();
    const std::int32_t off[8] = {1, -1, st, -st, 1 + st, 1 - st, -1 + st, -1 - st};
    double* dist = dist_.data();
    // Each bucket can hold every move out of the region at most once per improvement; sized so
    // appends need no capacity check (region nodes times 8 moves bounds all of them).
    const std::size_t room = static_cast<std::size_t>(graph.regionSize(region_)) * 8 + 8;
    for (auto& b : buckets_)
        if (b.size() < room) b.resize(room);
    std::size_t fill[3] = {0, 0, 0};
    std::int32_t* bucketData[3] = {buckets_[0].data(), buckets_[1].data(), buckets_[2].data()};
    const std::int32_t t = graph.index(goal);
    dist[t] = 0;
    bucketData[0][fill[0]++] = t;
    std::size_t pending = 1;
    for (long long k = 0; pending > 0; ++k) {
        const int b = static_cast<int>(k % 3);
        const std::int32_t* bucket = bucketData[b];
        for (std::size_t i = 0; i < fill[b]; ++i) {
            const std::int32_t n = bucket[i];
            const double dn = dist[n];
            if (static_cast<long long>(dn) != k) continue;  // improved since; queued again later
            ++work_;
            // Straight moves all land in bucket k + 1, diagonal ones all in the same bucket too
            // (k + 1 or k + 2), so each group appends with a counter kept in a register.
            // Branch-free: which neighbours improve is close to random.
            const unsigned allowed = moves[n];
            const int bs = static_cast<int>((k + 1) % 3);
            const int bd = static_cast<int>(static_cast<long long>(dn + kSqrt2) % 3);
            std::size_t f = fill[bs];
            const std::size_t before = f;
            std::int32_t* out = bucketData[bs];
            for (unsigned m = allowed & 0x0fu; m; m &= m - 1) {
                const std::int32_t to = n + off[std::countr_zero(m)];
                const double dm = dn + 1;
                const bool better = dm < dist[to];
                dist[to] = better ? dm : dist[to];
                out[f] = to;
                f += better;
            }
            pending += f - before;
            fill[bs] = f;
            f = fill[bd];
            const std::size_t before2 = f;
            out = bucketData[bd];
            for (unsigned m = allowed & 0xf0u; m; m &= m - 1) {
                const std::int32_t to = n + off[std::countr_zero(m)];
                const double dm = dn + kSqrt2;
                const bool better = dm < dist[to];
                dist[to] = better ? dm : dist[to];
                out[f] = to;
                f += better;
            }
            pending += f - before2;
            fill[bd] = f;
        }
        pending -= fill[b];
        fill[b] = 0;
    }
}

inline double TodayGoalField::distance(const GridGraph& graph, NodeCoord n) const {
    if (version_ != graph.version() || region_ < 0 || graph.region(n) != region_) return -1;
    return dist_[graph.index(n)];
}

inline double TodayGoalField::trace(const GridGraph& graph, NodeCoord start,
                                    std::vector<NodeCoord>& corners) const {
    corners.clear();
    const double total = distance(graph, start);
    if (total < 0) return -1;
    const std::int32_t st = graph.stride();
    const std::int32_t off[8] = {1, -1, st, -st, 1 + st, 1 - st, -1 + st, -1 - st};
    const std::int32_t t = graph.index(goal_);
    std::int32_t n = graph.index(start);
    corners.push_back(start);
    int prev = -1;
    const std::uint8_t* moves = graph.moves();
    const double cost[8] = {1, 1, 1, 1, kSqrt2, kSqrt2, kSqrt2, kSqrt2};
    while (n != t) {
        // Downhill; on a tie keep the current heading so straight stretches stay straight.
        const unsigned allowed = moves[n];
        int best = -1;
        double bestD = 0;
        if (prev >= 0 && (allowed >> prev & 1u))
            best = prev, bestD = dist_[n + off[prev]] + cost[prev];
        for (unsigned m = allowed; m; m &= m - 1) {
            const int k = std::countr_zero(m);
            const double d = dist_[n + off[k]] + cost[k];
            if (best < 0 || d < bestD) best = k, bestD = d;
        }
        if (best != prev && prev >= 0) corners.push_back(graph.coordOf(n));
        prev = best;
        n += off[best];
    }
    if (!(corners.back() == goal_)) corners.push_back(goal_);
    return total;
}

}  // namespace lapida::baseline
