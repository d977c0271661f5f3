#include "platform/pathfinding/GoalField.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lapida {

namespace {

constexpr double kSqrt2 = GridGraph::kDiagonal;
constexpr auto& kDx = GridGraph::kMoveDx;
constexpr auto& kDy = GridGraph::kMoveDy;

}  // namespace

void GoalField::build(const GridGraph& graph, NodeCoord goal) {
    version_ = graph.version();
    goal_ = goal;
    region_ = graph.region(goal);
    work_ = 0;
    open_ = false;
    const std::size_t cells = static_cast<std::size_t>(graph.cellCount());
    if (dist_.size() < cells) {
        dist_.resize(cells);
        downhill_.resize(cells);
    }
    forgetTraces(cells);
    if (region_ < 0) return;
    // Every walkable node unset (infinite) and every blocked one below any sum (minus infinity:
    // a move into it never improves it), copied from a picture of the graph kept per version.
    if (unsetFor_ != version_) {
        unset_.resize(cells);
        const std::uint8_t* walkable = graph.cells();
        constexpr double kInf = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < cells; ++i) unset_[i] = walkable[i] ? kInf : -kInf;
        unsetFor_ = version_;
    }
    std::copy(unset_.begin(), unset_.begin() + static_cast<std::ptrdiff_t>(cells), dist_.begin());
    // Each bucket can hold every move out of the region at most once per improvement; sized so
    // appends need no capacity check (region nodes times 8 moves bounds all of them).
    const std::size_t room = static_cast<std::size_t>(graph.regionSize(region_)) * 8 + 8;
    for (auto& b : buckets_)
        if (b.size() < room) b.resize(room);
    fill_[0] = fill_[1] = fill_[2] = 0;
    const std::int32_t t = graph.index(goal);
    dist_[t] = 0;
    buckets_[0][fill_[0]++] = t;
    bucket_ = 0;
    open_ = true;
}

void GoalField::forgetTraces(std::size_t cells) {
    if (left_.size() < cells) left_.resize(cells, 0);
    // A trace starts below the cap and adds at most a corner per node: room for that at once,
    // so traces never take memory mid-run.
    walked_.reserve(kMaxWalked + cells);
    if (++stamp_ == 0) {  // wrapped: old stamps could match again
        std::fill(left_.begin(), left_.end(), 0);
        stamp_ = 1;
    }
    walked_.clear();
}

void GoalField::finish(const GridGraph& graph) {
    if (version_ != graph.version()) return;
    while (open_) settleBucket(graph);
}

void GoalField::settle(const GridGraph& graph, std::int32_t n) {
    // Nodes below the next bucket are final, and so are their moves.
    while (open_ && !(dist_[n] < static_cast<double>(bucket_))) settleBucket(graph);
}

// Dijkstra with buckets one unit wide. Every move costs at least 1, so nothing taken from
// bucket k can improve another node of bucket k: the order inside a bucket does not matter
// and each bucket is final when reached. Moves cost at most sqrt(2) < 2, so three buckets in
// a ring hold everything still open.
//
// A node taken from bucket k also notes its downhill moves: the neighbours whose distance
// plus the move's cost is its own, computed exactly as a trace weighing its neighbours would.
// Such a neighbour is at least one unit nearer the goal, so in an earlier bucket and final;
// it relaxed this node with that very sum, so the sum is never below this node's distance
// and "<=" is the equality; an unfinished neighbour is at least k, so its sum is above.
// A trace then reads its step, one byte per node.
#if defined(__SSE2__)
namespace {
// Lane masks for two move bits: lane 0 the lower move, lane 1 the upper one.
const __m128d kLaneMask[4] = {
    _mm_castsi128_pd(_mm_set_epi64x(0, 0)), _mm_castsi128_pd(_mm_set_epi64x(0, -1)),
    _mm_castsi128_pd(_mm_set_epi64x(-1, 0)), _mm_castsi128_pd(_mm_set_epi64x(-1, -1))};
}  // namespace
#endif

void GoalField::settleBucket(const GridGraph& graph) {
    const std::uint8_t* moves = graph.moves();
    const std::int32_t st = graph.stride();
    double* dist = dist_.data();
    std::uint8_t* down = downhill_.data();
    // Counters in locals: the byte stores below could otherwise alias them.
    std::size_t fill[3] = {fill_[0], fill_[1], fill_[2]};
    std::int32_t* bucketData[3] = {buckets_[0].data(), buckets_[1].data(), buckets_[2].data()};
    const long long k = bucket_;
    const int b = static_cast<int>(k % 3), r1 = (b + 1) % 3, r2 = (b + 2) % 3;
    // This bucket holds [k, k + 1); a diagonal from it lands in k + 2 from kd + 2 on (the
    // very sum the node keeps, so it is queued where its value puts it).
    const double kd = static_cast<double>(k), kd1 = kd + 1, kd2 = kd + 2;
    const std::int32_t* bucket = bucketData[b];
    std::uint64_t work = 0;
    for (std::size_t i = 0; i < fill[b]; ++i) {
        const std::int32_t n = bucket[i];
        const double dn = dist[n];
        if (!(dn >= kd && dn < kd1)) continue;  // improved since; queued again later
        ++work;
        // Straight moves all land in bucket k + 1, diagonal ones all in the same bucket too
        // (k + 1 or k + 2), so each group appends with a counter kept in a register.
        // Branch-free: which neighbours improve is close to random.
        const unsigned allowed = moves[n];
        const int bd = dn + kSqrt2 >= kd2 ? r2 : r1;
#if defined(__SSE2__)
        // Two neighbours per register, the same sums and comparisons as one at a time. A move
        // not allowed writes its neighbour's own value back and appends nothing: a straight one
        // leads to a blocked node, which no sum improves; a diagonal one may lead to a walkable
        // node and is masked. Moves not allowed are dropped from the downhill ones at the end.
        const __m128d vdn = _mm_set1_pd(dn);
        double* const below = dist + st;
        double* const above = dist - st;
        unsigned downhill = 0, better = 0;
        // The rows above and below through their own pointers, so every neighbour is one
        // address from n (no table of offsets to keep in registers).
        auto pair = [&](int k, double* p0, double* p1, __m128d cost, __m128d ok) {
            const __m128d old = _mm_loadh_pd(_mm_load_sd(p0), p1);
            const __m128d dm = _mm_add_pd(vdn, cost);
            const __m128d gain = _mm_and_pd(ok, _mm_cmplt_pd(dm, old));
            const __m128d kept = _mm_or_pd(_mm_and_pd(gain, dm), _mm_andnot_pd(gain, old));
            _mm_store_sd(p0, kept);
            _mm_storeh_pd(p1, kept);
            const __m128d down2 = _mm_cmple_pd(_mm_add_pd(old, cost), vdn);
            downhill |= static_cast<unsigned>(_mm_movemask_pd(down2)) << k;
            better |= static_cast<unsigned>(_mm_movemask_pd(gain)) << k;
        };
        const __m128d one = _mm_set1_pd(1.0), diag = _mm_set1_pd(kSqrt2);
        const __m128d all = kLaneMask[3];
        pair(0, dist + n + 1, dist + n - 1, one, all);
        pair(2, below + n, above + n, one, all);
        pair(4, below + n + 1, above + n + 1, diag, kLaneMask[(allowed >> 4) & 3u]);
        pair(6, below + n - 1, above + n - 1, diag, kLaneMask[(allowed >> 6) & 3u]);
        downhill &= allowed;
        std::size_t f = fill[r1];
        std::int32_t* out = bucketData[r1];
        out[f] = n + 1;
        f += better & 1u;
        out[f] = n - 1;
        f += (better >> 1) & 1u;
        out[f] = n + st;
        f += (better >> 2) & 1u;
        out[f] = n - st;
        f += (better >> 3) & 1u;
        fill[r1] = f;
        f = fill[bd];
        out = bucketData[bd];
        out[f] = n + st + 1;
        f += (better >> 4) & 1u;
        out[f] = n - st + 1;
        f += (better >> 5) & 1u;
        out[f] = n + st - 1;
        f += (better >> 6) & 1u;
        out[f] = n - st - 1;
        f += (better >> 7) & 1u;
        fill[bd] = f;
#else
        const auto off = graph.moveOffsets();
        std::size_t f = fill[r1];
        std::int32_t* out = bucketData[r1];
        unsigned downhill = 0;
        for (unsigned m = allowed & 0x0fu; m; m &= m - 1) {
            const int mk = std::countr_zero(m);
            const std::int32_t to = n + off[mk];
            const double dm = dn + 1;
            const double old = dist[to];
            const bool better = dm < old;
            dist[to] = better ? dm : old;
            downhill |= static_cast<unsigned>(old + 1 <= dn) << mk;
            out[f] = to;
            f += better;
        }
        fill[r1] = f;
        f = fill[bd];
        out = bucketData[bd];
        for (unsigned m = allowed & 0xf0u; m; m &= m - 1) {
            const int mk = std::countr_zero(m);
            const std::int32_t to = n + off[mk];
            const double dm = dn + kSqrt2;
            const double old = dist[to];
            const bool better = dm < old;
            dist[to] = better ? dm : old;
            downhill |= static_cast<unsigned>(old + kSqrt2 <= dn) << mk;
            out[f] = to;
            f += better;
        }
        fill[bd] = f;
#endif
        down[n] = static_cast<std::uint8_t>(downhill);
    }
    fill_[b] = 0;
    fill_[r1] = fill[r1];
    fill_[r2] = fill[r2];
    work_ += work;
    ++bucket_;
    if (fill[r1] == 0 && fill[r2] == 0) open_ = false;  // nothing left open
}

double GoalField::distance(const GridGraph& graph, NodeCoord n) {
    if (version_ != graph.version() || region_ < 0 || graph.region(n) != region_) return -1;
    const std::int32_t i = graph.index(n);
    settle(graph, i);
    return dist_[i];
}

double GoalField::trace(const GridGraph& graph, NodeCoord start, std::vector<NodeCoord>& corners) {
    corners.clear();
    const double total = distance(graph, start);
    if (total < 0) return -1;
    const auto off = graph.moveOffsets();
    std::int32_t n = graph.index(start);
    NodeCoord at = start;
    corners.push_back(start);
    const std::uint8_t* down = downhill_.data();
    // Downhill; where several moves are, keep the current heading so straight stretches stay
    // straight, else the first move in order. Every node but the goal has a downhill move, so
    // the walk ends where there is none; a node's coordinates are only worked out at corners.
    unsigned m = down[n];
    int prev = std::countr_zero(m);
    if (m != 0) {
        if (walked_.size() >= kMaxWalked) forgetTraces(left_.size());
        std::uint64_t* left = left_.data();
        const std::uint64_t tag = std::uint64_t{stamp_} << 32;
        constexpr std::uint64_t kKey = ~std::uint64_t{0} << 32 | 7u;  // stamp and heading
        std::uint64_t mark = tag | walked_.size() << 3 | static_cast<unsigned>(prev);
        std::int32_t step = off[prev];
        int run = 0;
        for (;;) {
            // Leaving n by prev: where an earlier trace did the same, the rest is its rest.
            const std::uint64_t seen = left[n];
            if (((seen ^ mark) & kKey) == 0) {
                for (std::size_t i = (seen & 0xffffffffu) >> 3;; ++i) {
                    const NodeCoord c = walked_[i];
                    corners.push_back(c);
                    walked_.push_back(c);
                    if (c == goal_) return total;
                }
            }
            left[n] = mark;
            n += step;
            ++run;
            m = down[n];
            if (!(m >> prev & 1u)) {
                at.x += kDx[prev] * run;
                at.y += kDy[prev] * run;
                run = 0;
                if (m == 0) break;
                corners.push_back(at);
                walked_.push_back(at);
                prev = std::countr_zero(m);
                step = off[prev];
                mark = tag | walked_.size() << 3 | static_cast<unsigned>(prev);
            }
        }
        walked_.push_back(goal_);
    }
    if (!(corners.back() == goal_)) corners.push_back(goal_);
    return total;
}

}  // namespace lapida
