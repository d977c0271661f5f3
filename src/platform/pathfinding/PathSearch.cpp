#include "platform/pathfinding/PathSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pathfinding/JumpTable.h"

namespace lapida {

namespace {

constexpr double kSqrt2 = GridGraph::kDiagonal;
constexpr auto& kDx = GridGraph::kMoveDx;
constexpr auto& kDy = GridGraph::kMoveDy;

int sign(int v) {
    return (v > 0) - (v < 0);
}

int dirIndex(int dx, int dy) {
    for (int k = 0; k < 8; ++k)
        if (kDx[k] == dx && kDy[k] == dy) return k;
    return -1;
}

double octile(int dx, int dy) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    const int lo = std::min(dx, dy), hi = std::max(dx, dy);
    return (hi - lo) + lo * kSqrt2;
}

// Keeps only the nodes where the direction of travel changes (and both ends).
void compressCorners(std::vector<NodeCoord>& path) {
    if (path.size() < 3) return;
    std::size_t out = 1;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const NodeCoord a = path[out - 1], b = path[i], c = path[i + 1];
        const int d1x = sign(b.x - a.x), d1y = sign(b.y - a.y);
        const int d2x = sign(c.x - b.x), d2y = sign(c.y - b.y);
        if (d1x != d2x || d1y != d2y) path[out++] = b;
    }
    path[out++] = path.back();
    path.resize(out);
}

template <class Entry, class Less>
void heapPush(std::vector<Entry>& heap, Entry e, Less less) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), less);
}

template <class Entry, class Less>
Entry heapPop(std::vector<Entry>& heap, Less less) {
    std::pop_heap(heap.begin(), heap.end(), less);
    Entry e = heap.back();
    heap.pop_back();
    return e;
}

}  // namespace

double cornerPathLength(const std::vector<NodeCoord>& corners) {
    double len = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
        len += octile(corners[i].x - corners[i - 1].x, corners[i].y - corners[i - 1].y);
    return len;
}

// ---------------------------------------------------------------------------------------------
// PathSearch

namespace {
// Lower f first; on equal f the deeper node, which heads straight for the goal on open ground.
struct OpenLess {
    template <class E>
    bool operator()(const E& a, const E& b) const {
        return a.f > b.f || (a.f == b.f && a.g < b.g);
    }
};
}  // namespace

void PathSearch::prepare(const GridGraph& graph) {
    const std::size_t n = static_cast<std::size_t>(graph.cellCount());
    if (g_.size() < n) {
        g_.resize(n);
        parent_.resize(n);
        seen_.resize(n, 0);
        closed_.resize(n, 0);
        dir_.resize(n);
    }
    nextGeneration();
    heap_.clear();
    work_ = 0;
    graph_ = &graph;
    cells_ = graph.cells();
    stride_ = graph.stride();
}

void PathSearch::push(double f, double g, std::int32_t node) {
    heapPush(heap_, Open{f, static_cast<float>(g), node}, OpenLess{});
}

void PathSearch::nextGeneration() {
    if (++gen_ == 0) {  // wrapped: old stamps could alias the new generation
        std::fill(seen_.begin(), seen_.end(), 0);
        std::fill(closed_.begin(), closed_.end(), 0);
        for (Slot& s : slots_) s.stamp = 0;
        gen_ = 1;
    }
}

PathSearch::Open PathSearch::pop() {
    return heapPop(heap_, OpenLess{});
}

double PathSearch::heuristic(std::int32_t node) const {
    const int x = node % stride_, y = node / stride_;
    return octile(x - goalX_, y - goalY_);
}

double PathSearch::finish(const GridGraph& graph, std::int32_t start, std::int32_t goal,
                          std::vector<NodeCoord>& corners) {
    corners.clear();
    for (std::int32_t n = goal;; n = parent_[n]) {
        corners.push_back(graph.coordOf(n));
        if (n == start) break;
    }
    std::reverse(corners.begin(), corners.end());
    compressCorners(corners);
    return g_[goal];
}

double PathSearch::astar(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                         std::vector<NodeCoord>& corners) {
    corners.clear();
    if (!graph.walkable(start) || !graph.walkable(goal) ||
        graph.region(start) != graph.region(goal))
        return -1;
    prepare(graph);
    const std::int32_t s = graph.index(start), t = graph.index(goal);
    goal_ = t;
    goalX_ = goal.x + 1;
    goalY_ = goal.y + 1;
    const std::uint8_t* moves = graph.moves();
    const std::int32_t st = stride_;
    const auto off = graph.moveOffsets();
    const double cost[8] = {1, 1, 1, 1, kSqrt2, kSqrt2, kSqrt2, kSqrt2};

    g_[s] = 0;
    parent_[s] = s;
    seen_[s] = gen_;
    push(heuristic(s), 0, s);
    while (!heap_.empty()) {
        const Open top = pop();
        const std::int32_t n = top.node;
        if (closed_[n] == gen_) continue;
        closed_[n] = gen_;
        ++work_;
        if (n == t) return finish(graph, s, t, corners);
        const double gn = g_[n];
        const int x = n % st, y = n / st;
        for (unsigned mv = moves[n]; mv; mv &= mv - 1) {
            const int k = std::countr_zero(mv);
            const std::int32_t m = n + off[k];
            if (closed_[m] == gen_) continue;
            const double gm = gn + cost[k];
            if (seen_[m] == gen_ && g_[m] <= gm) continue;
            seen_[m] = gen_;
            g_[m] = gm;
            parent_[m] = n;
            push(gm + octile(x + kDx[k] - goalX_, y + kDy[k] - goalY_), gm, m);
        }
    }
    return -1;
}

namespace {

// 64 bits of a bit line starting at storage bit `s`.
inline std::uint64_t window(const std::uint64_t* line, int s) {
    const int w = s >> 6, b = s & 63;
    return b ? (line[w] >> b) | (line[w + 1] << (64 - b)) : line[w];
}

// A straight scan along one row or column, 64 nodes at a time. Starting after padded position
// `pos` and moving by `step` (+1 or -1), it stops at the goal or at a node with a forced
// neighbour: a side node that is open while the side node behind it is closed, so the only
// optimal way into it runs through this node. Returns that position, or -1 when the line is
// closed first. `sideA` and `sideB` are the neighbouring lines.
int scanLine(const std::uint64_t* line, const std::uint64_t* sideA, const std::uint64_t* sideB,
             int pos, int step, int goalPos, std::uint64_t& work) {
    constexpr int kM = GridGraph::kBitMargin;
    if (step > 0) {
        for (int p = pos + 1;; p += 64) {
            ++work;
            const int s = p + kM;  // bit i is position p + i
            const std::uint64_t open = window(line, s);
            std::uint64_t stop = ~open | (window(sideA, s) & ~window(sideA, s - 1)) |
                                 (window(sideB, s) & ~window(sideB, s - 1));
            if (goalPos >= p && goalPos < p + 64) stop |= std::uint64_t{1} << (goalPos - p);
            if (stop) {
                const int k = std::countr_zero(stop);
                return (open >> k) & 1 ? p + k : -1;
            }
        }
    }
    for (int q = pos - 1;; q -= 64) {
        ++work;
        const int s = q - 63 + kM;  // bit i is position q - 63 + i
        const std::uint64_t open = window(line, s);
        std::uint64_t stop = ~open | (window(sideA, s) & ~window(sideA, s + 1)) |
                             (window(sideB, s) & ~window(sideB, s + 1));
        if (goalPos <= q && goalPos > q - 64) stop |= std::uint64_t{1} << (goalPos - (q - 63));
        if (stop) {
            const int k = 63 - std::countl_zero(stop);
            return (open >> k) & 1 ? q - 63 + k : -1;
        }
    }
}

}  // namespace

// Straight jump from padded (px, py) in straight direction k (0..3); returns a node index or -1.
std::int32_t PathSearch::jumpStraight(int px, int py, int k) {
    const GridGraph& g = *graph_;
    if (k < 2) {
        const int x = scanLine(g.rowBits(py), g.rowBits(py - 1), g.rowBits(py + 1), px, kDx[k],
                               py == goalY_ ? goalX_ : -1, work_);
        return x < 0 ? -1 : py * stride_ + x;
    }
    const int y = scanLine(g.columnBits(px), g.columnBits(px - 1), g.columnBits(px + 1), py, kDy[k],
                           px == goalX_ ? goalY_ : -1, work_);
    return y < 0 ? -1 : y * stride_ + px;
}

// A diagonal scan: each step needs both side nodes open; a node is a jump point when one of
// its two straight scans finds something. Without corner cutting diagonal moves have no forced
// neighbours of their own.
std::int32_t PathSearch::jumpDiagonal(int px, int py, int k) {
    const std::uint8_t* c = cells_;
    const int dx = kDx[k], dy = kDy[k];
    const int kx = dx > 0 ? 0 : 1, ky = dy > 0 ? 2 : 3;
    std::int32_t n = py * stride_ + px;
    const std::int32_t ds = dy * stride_;
    for (;;) {
        if (!c[n + dx] || !c[n + ds]) return -1;
        n += dx + ds;
        px += dx;
        py += dy;
        ++work_;
        if (!c[n]) return -1;
        if (n == goal_) return n;
        if (jumpStraight(px, py, kx) >= 0 || jumpStraight(px, py, ky) >= 0) return n;
    }
}

void PathSearch::relaxJump(std::int32_t from, std::int32_t to, std::int32_t step, std::int8_t dir) {
    if (to < 0 || closed_[to] == gen_) return;
    const std::int32_t k = (to - from) / step;
    const double gm = g_[from] + (dir >= 4 ? k * kSqrt2 : static_cast<double>(k));
    if (seen_[to] == gen_ && g_[to] <= gm) return;
    seen_[to] = gen_;
    g_[to] = gm;
    parent_[to] = from;
    dir_[to] = dir;
    push(gm + heuristic(to), gm, to);
}

double PathSearch::jumpPoint(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                             std::vector<NodeCoord>& corners) {
    corners.clear();
    if (!graph.walkable(start) || !graph.walkable(goal) ||
        graph.region(start) != graph.region(goal))
        return -1;
    prepare(graph);
    const std::int32_t s = graph.index(start), t = graph.index(goal);
    goal_ = t;
    goalX_ = goal.x + 1;
    goalY_ = goal.y + 1;
    const std::uint8_t* c = cells_;
    const std::int32_t st = stride_;
    const auto off = graph.moveOffsets();

    g_[s] = 0;
    parent_[s] = s;
    seen_[s] = gen_;
    dir_[s] = -1;
    push(heuristic(s), 0, s);
    while (!heap_.empty()) {
        const Open top = pop();
        const std::int32_t n = top.node;
        if (closed_[n] == gen_) continue;
        closed_[n] = gen_;
        ++work_;
        if (n == t) return finish(graph, s, t, corners);

        const int px = n % st, py = n / st;
        auto straight = [&](int k) {
            relaxJump(n, jumpStraight(px, py, k), off[k], static_cast<std::int8_t>(k));
        };
        auto diagonal = [&](int k) {
            relaxJump(n, jumpDiagonal(px, py, k), off[k], static_cast<std::int8_t>(k));
        };
        const int dir = dir_[n];
        if (dir < 0) {
            for (int k = 0; k < 4; ++k) straight(k);
            for (int k = 4; k < 8; ++k) diagonal(k);
        } else if (dir >= 4) {
            straight(dirIndex(kDx[dir], 0));
            straight(dirIndex(0, kDy[dir]));
            diagonal(dir);
        } else {
            // Arrived straight: carry on, and turn towards each forced side.
            straight(dir);
            const std::int32_t d = off[dir];
            for (int s2 = -1; s2 <= 1; s2 += 2) {
                const int px = kDx[dir] != 0 ? 0 : s2, py = kDx[dir] != 0 ? s2 : 0;
                const std::int32_t side = px + py * st;
                if (c[n + side] && !c[n - d + side]) {
                    straight(dirIndex(px, py));
                    diagonal(
                        dirIndex(kDx[dir] != 0 ? kDx[dir] : px, kDy[dir] != 0 ? kDy[dir] : py));
                }
            }
        }
    }
    return -1;
}

// Lower f first; on equal f the deeper node.
inline bool PathSearch::before(const Entry& a, const Entry& b) {
    return a.f < b.f || (a.f == b.f && a.g > b.g);
}

// The heap and the slots are passed in, not read from members: the search keeps them in
// registers, which stores into slots would otherwise force it to reload.
inline void PathSearch::siftUp(Entry* h, Slot* slots, std::size_t i, Entry e) {
    while (i > 0) {
        const std::size_t p = (i - 1) / 2;
        if (!before(e, h[p])) break;
        h[i] = h[p];
        slots[h[i].node].pos = static_cast<std::int32_t>(i);
        i = p;
    }
    h[i] = e;
    slots[e.node].pos = static_cast<std::int32_t>(i);
}

inline PathSearch::Entry PathSearch::openPop(Entry* h, Slot* slots, std::size_t n) {
    const Entry top = h[0];
    if (n > 0) {  // n: the size after the pop
        const Entry last = h[n];
        std::size_t i = 0;
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && before(h[c + 1], h[c])) ++c;
            if (!before(h[c], last)) break;
            h[i] = h[c];
            slots[h[i].node].pos = static_cast<std::int32_t>(i);
            i = c;
        }
        h[i] = last;
        slots[last.node].pos = static_cast<std::int32_t>(i);
    }
    slots[top.node].pos = -1;  // closed
    return top;
}

double PathSearch::jumpPointPlus(const GridGraph& graph, NodeCoord start, NodeCoord goal,
                                 std::vector<NodeCoord>& corners) {
    corners.clear();
    // A blocked node has no region, so one read per end answers both questions.
    if (!graph.inBounds(start) || !graph.inBounds(goal)) return -1;
    const std::int32_t region = graph.regions()[graph.index(start)];
    if (region < 0 || region != graph.regions()[graph.index(goal)]) return -1;
    const JumpTable& table = graph.jumpTable();
    return table.narrow() ? plusSearch(graph, table.narrowCells(), table, start, goal, corners)
                          : plusSearch(graph, table.wideCells(), table, start, goal, corners);
}

namespace {

// Bit k set when the goal bounds of direction k hold (gx, gy); no branch per box.
template <class CellT>
inline unsigned boxesHolding(const CellT& cell, int gx, int gy) {
#if defined(__SSE2__)
    const auto* lanes = reinterpret_cast<const __m128i*>(cell.minX);  // minX minY maxX maxY
    if constexpr (sizeof(cell.minX[0]) == 1) {
        // Bytes: x in the low half, y in the high. Above its maximum or below its minimum
        // leaves a non-zero byte.
        const __m128i g = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(gx)),
                                             _mm_set1_epi8(static_cast<char>(gy)));
        const __m128i out = _mm_or_si128(_mm_subs_epu8(_mm_load_si128(lanes), g),
                                         _mm_subs_epu8(g, _mm_load_si128(lanes + 1)));
        const __m128i either = _mm_or_si128(out, _mm_srli_si128(out, 8));
        return static_cast<unsigned>(
                   _mm_movemask_epi8(_mm_cmpeq_epi8(either, _mm_setzero_si128()))) &
               0xffu;
    } else {
        const __m128i x = _mm_set1_epi16(static_cast<short>(gx));
        const __m128i y = _mm_set1_epi16(static_cast<short>(gy));
        const __m128i out =
            _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(_mm_load_si128(lanes), x),
                                      _mm_cmpgt_epi16(x, _mm_load_si128(lanes + 2))),
                         _mm_or_si128(_mm_cmpgt_epi16(_mm_load_si128(lanes + 1), y),
                                      _mm_cmpgt_epi16(y, _mm_load_si128(lanes + 3))));
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(out, out))) & 0xffu;
    }
#else
    unsigned inBox = 0;
    for (int k = 0; k < 8; ++k) {
        const int out =
            (gx - cell.minX[k]) | (cell.maxX[k] - gx) | (gy - cell.minY[k]) | (cell.maxY[k] - gy);
        inBox |= static_cast<unsigned>(out >= 0) << k;
    }
    return inBox;
#endif
}

// Where the jumps from a node end, for a goal (dx, dy) away: per direction k the table's jump
// point, or sooner where the goal lies on the line (straight) or straight ahead of it (diagonal,
// so the next node turns towards it). Bit k: direction k has a target, `steps[k]` away; bit 8 + k:
// that target is the goal itself.
//
// Per direction, with a the distance the goal lies ahead along the move's x (or y for a column)
// and b the other axis: a straight move stops on the goal when it is on the line (b counts as
// far when the goal's offset across the line is 0, else as 0), a diagonal where it is straight
// ahead, min(a, b) steps on, if that is within reach of the jump.
constexpr int kFar = 32767;
inline unsigned jumpTargets(const std::int16_t* jump, int dx, int dy, std::int16_t* steps) {
#if defined(__SSE2__)
    // All eight directions at once in 16-bit lanes (offsets and jumps of a padded grid fit).
    const __m128i w = _mm_cvtsi32_si128(static_cast<int>((static_cast<unsigned>(dx) & 0xffffu) |
                                                         (static_cast<unsigned>(dy) << 16)));
    const __m128i xx = _mm_shufflelo_epi16(w, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i yy = _mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 1, 1, 1));
    // a raw: dx dx dy dy | dx dx dx dx;  b raw: dy dy dx dx | dy dy dy dy
    const __m128i aRaw = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 1, 0, 0)), xx);
    const __m128i bRaw = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, _MM_SHUFFLE(0, 0, 1, 1)), yy);
    const __m128i negA = _mm_setr_epi16(0, -1, 0, -1, 0, 0, -1, -1);
    const __m128i negB = _mm_setr_epi16(0, 0, 0, 0, 0, -1, 0, -1);
    const __m128i straight = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_sub_epi16(_mm_xor_si128(aRaw, negA), negA);
    const __m128i bDiag = _mm_sub_epi16(_mm_xor_si128(bRaw, negB), negB);
    const __m128i bLine = _mm_and_si128(_mm_cmpeq_epi16(bRaw, zero), _mm_set1_epi16(kFar));
    const __m128i b =
        _mm_or_si128(_mm_and_si128(straight, bLine), _mm_andnot_si128(straight, bDiag));
    const __m128i m = _mm_min_epi16(a, b);
    const __m128i j = _mm_load_si128(reinterpret_cast<const __m128i*>(jump));
    const __m128i reach = _mm_max_epi16(j, _mm_sub_epi16(zero, j));
    const __m128i stop = _mm_andnot_si128(_mm_cmpgt_epi16(m, reach), _mm_cmpgt_epi16(m, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps),
                     _mm_or_si128(_mm_and_si128(stop, m), _mm_andnot_si128(stop, j)));
    const __m128i any = _mm_or_si128(stop, _mm_cmpgt_epi16(j, zero));
    const __m128i onGoal = _mm_and_si128(stop, _mm_or_si128(straight, _mm_cmpeq_epi16(a, b)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(any, onGoal)));
#else
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) {
        const int j = jump[k], reach = j < 0 ? -j : j;
        const int a = kDx[k] != 0 ? dx * kDx[k] : dy * kDy[k];
        const int b = k < 4 ? ((k < 2 ? dy : dx) == 0 ? kFar : 0) : dy * kDy[k];
        const int m = a < b ? a : b;
        const bool stop = m > 0 && m <= reach;
        steps[k] = static_cast<std::int16_t>(stop ? m : j);
        bits |= static_cast<unsigned>(stop || j > 0) << k;
        bits |= static_cast<unsigned>(stop && (k < 4 || a == b)) << (8 + k);
    }
    return bits;
#endif
}

}  // namespace

template <class CellT>
double PathSearch::plusSearch(const GridGraph& graph, const CellT* table, const JumpTable& jt,
                              NodeCoord start, NodeCoord goal, std::vector<NodeCoord>& corners) {
    nextGeneration();
    // Each search starts on a small table, grown only by a query that reaches many nodes. The
    // table's shape, the heap's size and the counters live in locals: stores into slots and
    // entries could otherwise alias them and force a reload after each.
    constexpr std::uint32_t kSlots = 1024;
    if (slots_.size() < kSlots) slots_.resize(kSlots);
    std::uint32_t slotMask = kSlots - 1, slotCount = 0;
    int slotShift = 32 - std::countr_zero(kSlots);
    const std::int32_t* compact = jt.compact();
    if (open_.size() < 64) open_.resize(64);
    Entry* heap = open_.data();
    std::size_t heapSize = 0, heapRoom = open_.size();
    std::uint64_t work = 0;
    const int gx = goal.x + 1, gy = goal.y + 1;
    const std::int32_t st = graph.stride();
    const auto off = graph.moveOffsets();
    std::uint32_t gen = gen_;
    Slot* slots = slots_.data();
    const std::int32_t s = compact[graph.index(start)], t = compact[graph.index(goal)];
    {
        const std::uint32_t h = (static_cast<std::uint32_t>(s) * 0x9E3779B1u) >> slotShift;
        slots[h] = {0.0,
                    s,
                    gen,
                    static_cast<std::int32_t>(h),
                    0,
                    static_cast<std::int16_t>(start.x + 1),
                    static_cast<std::int16_t>(start.y + 1),
                    8};
        slotCount = 1;
        heap[0] = {octile(start.x + 1 - gx, start.y + 1 - gy), 0.0f, static_cast<std::int32_t>(h)};
        heapSize = 1;
    }
    // A successor as good as the node just taken (equal f, which the node had as the least open)
    // is taken next without going through the heap: on open ground a path is followed that way.
    Entry held{};
    bool holding = false;
    std::int32_t found = -1;
    constexpr std::int32_t kHeld = std::numeric_limits<std::int32_t>::max();
    for (;;) {
        Entry top;
        if (holding) {
            top = held;
            holding = false;
            slots[top.node].pos = -1;
        } else if (heapSize > 0) {
            top = openPop(heap, slots, --heapSize);
        } else {
            break;
        }
        std::int32_t n = top.node;
        ++work;
        const Slot& cur = slots[n];
        if (cur.cell == t) {
            found = n;
            break;
        }
        const int dir = cur.dir;
        const double gn = cur.g;
        const int x = cur.x, y = cur.y;
        const CellT& cell = table[cur.cell];
        const std::int32_t pn = y * st + x;
        const std::int32_t here = cur.cell;
        unsigned look = cell.look[dir] & boxesHolding(cell, gx, gy);
        std::int16_t steps[8];
        const unsigned reached = jumpTargets(cell.jump, gx - x, gy - y, steps);
        look &= reached;
        // First every target's cell (the loads overlap, and the cells start loading: the next
        // node taken is often one of them), then the updates in direction order. Along a row the
        // cells are numbered in step (every node a jump passes is walkable) and a jump onto the
        // goal ends on its cell: only the rest are looked up.
        int count = 0;
        int ks[8];
        std::int32_t cells[8];
        for (; look; look &= look - 1) {
            const int k = std::countr_zero(look);
            const int j = steps[k];
            std::int32_t to;
            if (k < 2)
                to = here + j * kDx[k];
            else if (reached >> (8 + k) & 1u)
                to = t;
            else
                to = compact[pn + j * off[k]];
            __builtin_prefetch(&table[to]);
            ks[count] = k;
            cells[count++] = to;
        }
        for (int i = 0; i < count; ++i) {
            const int k = ks[i], j = steps[k];
            const std::int32_t to = cells[i];
            std::uint32_t h = (static_cast<std::uint32_t>(to) * 0x9E3779B1u) >> slotShift;
            while (slots[h].stamp == gen && slots[h].cell != to) h = (h + 1) & slotMask;
            Slot& ns = slots[h];
            const bool known = ns.stamp == gen;
            if (known && ns.pos < 0) continue;  // closed
            const double gm = gn + (k >= 4 ? j * kSqrt2 : static_cast<double>(j));
            if (known && ns.g <= gm) continue;
            const int tx = x + j * kDx[k], ty = y + j * kDy[k];
            const Entry e{gm + octile(tx - gx, ty - gy), static_cast<float>(gm),
                          static_cast<std::int32_t>(h)};
            ns.g = gm;
            ns.parent = n;
            ns.dir = static_cast<std::int8_t>(k);
            if (known) {
                siftUp(heap, slots, static_cast<std::size_t>(ns.pos), e);
                continue;
            }
            ns.stamp = gen;
            ns.cell = to;
            ns.x = static_cast<std::int16_t>(tx);
            ns.y = static_cast<std::int16_t>(ty);
            if (!holding && e.f <= top.f + 1e-9) {
                held = e;
                holding = true;
                ns.pos = kHeld;
            } else {
                if (heapSize == heapRoom) {
                    open_.resize(heapRoom * 2);
                    heap = open_.data();
                    heapRoom = open_.size();
                }
                siftUp(heap, slots, heapSize++, e);
            }
            if (++slotCount * 2 > slotMask + 1) {
                openSize_ = heapSize;
                slotMask_ = slotMask;
                growSlots(n, holding ? &held : nullptr);
                gen = gen_;
                slots = slots_.data();
                slotMask = slotMask_;
                slotShift = slotShift_;
            }
        }
    }
    work_ = work;
    if (found < 0) return -1;
    // Corners from the goal back: drop a jump point that carries on in the same direction.
    for (std::int32_t n = found;;) {
        const Slot& ns = slots[n];
        corners.push_back({ns.x - 1, ns.y - 1});
        if (ns.dir == 8) break;  // the start
        std::int32_t p = ns.parent;
        while (slots[p].dir == ns.dir) p = slots[p].parent;
        n = p;
    }
    std::reverse(corners.begin(), corners.end());
    return slots[found].g;
}

// The slot of `cell` in this search, or the free one it would take.
std::int32_t PathSearch::slotFor(std::int32_t cell) {
    std::uint32_t h = (static_cast<std::uint32_t>(cell) * 0x9E3779B1u) >> slotShift_;
    while (slots_[h].stamp == gen_ && slots_[h].cell != cell) h = (h + 1) & slotMask_;
    return static_cast<std::int32_t>(h);
}

// Four times the room, every live slot moved to its new place and every reference to it
// (parents, heap entries, the node being expanded, the held entry) renamed.
void PathSearch::growSlots(std::int32_t& current, Entry* held) {
    const std::uint32_t oldCap = slotMask_ + 1, cap = oldCap * 4;
    spare_.clear();
    for (std::uint32_t i = 0; i < oldCap; ++i)
        if (slots_[i].stamp == gen_) {
            spare_.push_back(slots_[i]);
            spareFrom_.push_back(static_cast<std::int32_t>(i));
        }
    if (moved_.size() < oldCap) moved_.resize(oldCap);
    if (slots_.size() < cap) slots_.resize(cap);
    nextGeneration();
    slotMask_ = cap - 1;
    slotShift_ = 32 - std::countr_zero(cap);
    for (std::size_t j = 0; j < spare_.size(); ++j) {
        const std::int32_t h = slotFor(spare_[j].cell);
        spare_[j].stamp = gen_;
        slots_[h] = spare_[j];
        moved_[spareFrom_[j]] = h;
    }
    for (std::size_t j = 0; j < spare_.size(); ++j) {
        Slot& s = slots_[moved_[spareFrom_[j]]];
        s.parent = moved_[s.parent];
    }
    for (std::size_t i = 0; i < openSize_; ++i) open_[i].node = moved_[open_[i].node];
    if (held) held->node = moved_[held->node];
    current = moved_[current];
    spareFrom_.clear();
}

}  // namespace lapida
