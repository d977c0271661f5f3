#include "platform/pathfinding/JumpTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <limits>
#include <thread>
#include <type_traits>

#include "platform/pathfinding/GridGraph.h"

namespace lapida {

namespace {

constexpr auto& kDx = GridGraph::kMoveDx;
constexpr auto& kDy = GridGraph::kMoveDy;

// Exact path lengths: a + b * sqrt(2) as a * 2^32 + b * round(sqrt(2) * 2^32). Equal sums of
// equal moves are equal whatever the order, and different sums on any grid that fits an int16
// stay apart by far more than the rounding, so ties are found exactly (a double would not).
constexpr std::int64_t kStraight = std::int64_t{1} << 32;
constexpr std::int64_t kDiagonal = 6074001000LL;

}  // namespace

JumpTable::JumpTable(const GridGraph& graph, int threads) {
    const auto t0 = std::chrono::steady_clock::now();
    buildJumps(graph);
    buildBounds(graph, std::max(1, threads));
    const std::size_t cells = static_cast<std::size_t>(graph.cellCount());
    // Walkable nodes only, in padded order: the table stays small enough to sit in a core's
    // cache next to the search's own records.
    compact_.assign(cells, -1);
    std::int32_t count = 0;
    for (std::size_t i = 0; i < cells; ++i)
        if (graph.cells()[i]) compact_[i] = count++;
    auto fill = [&](auto& out) {
        using CellT = typename std::remove_reference_t<decltype(out)>::value_type;
        using T = std::remove_reference_t<decltype(CellT{}.minX[0])>;
        out.resize(static_cast<std::size_t>(count));
        const std::uint8_t* c = graph.cells();
        const int st = graph.stride();
        const std::int32_t off[4] = {1, -1, st, -st};
        // Reached in direction k, a search carries on that way, and from a diagonal also along
        // its two straight parts (8: the start, every way).
        constexpr std::uint8_t kNatural[9] = {0x01,
                                              0x02,
                                              0x04,
                                              0x08,
                                              0x10 | 0x01 | 0x04,
                                              0x20 | 0x01 | 0x08,
                                              0x40 | 0x02 | 0x04,
                                              0x80 | 0x02 | 0x08,
                                              0xff};
        // Arriving straight in k, a side that is open beside this node but closed beside the
        // one before forces a turn there: the straight side move and the diagonal towards it.
        constexpr int kSide[4][2][2] = {
            {{2, 4}, {3, 5}}, {{2, 6}, {3, 7}}, {{0, 4}, {1, 6}}, {{0, 5}, {1, 7}}};
        for (std::size_t i = 0; i < cells; ++i) {
            if (compact_[i] < 0) continue;
            CellT& cell = out[static_cast<std::size_t>(compact_[i])];
            const std::int32_t n = static_cast<std::int32_t>(i);
            cell.x = static_cast<std::int16_t>(n % st);
            cell.y = static_cast<std::int16_t>(n / st);
            for (int k = 0; k < 9; ++k) {
                std::uint8_t f = kNatural[k];
                if (k < 4) {
                    for (const auto& side : kSide[k]) {
                        const std::int32_t so = off[side[0]], back = n - off[k];
                        if (c[n + so] && !c[back + so])
                            f |= static_cast<std::uint8_t>((1u << side[0]) | (1u << side[1]));
                    }
                }
                cell.look[k] = f;
            }
            for (int k = 0; k < 8; ++k) {
                cell.jump[k] = jump_[i * 8 + k];
                const Box<std::int16_t>& b = bounds_[i * 8 + k];
                if (b.minX > b.maxX) {  // empty: no coordinate passes
                    cell.minX[k] = cell.minY[k] = std::numeric_limits<T>::max();
                    cell.maxX[k] = cell.maxY[k] = std::numeric_limits<T>::min();
                } else {
                    cell.minX[k] = static_cast<T>(b.minX);
                    cell.maxX[k] = static_cast<T>(b.maxX);
                    cell.minY[k] = static_cast<T>(b.minY);
                    cell.maxY[k] = static_cast<T>(b.maxY);
                }
            }
        }
    };
    // Goals are inner nodes, so padded coordinates below 255 never meet a byte's empty box.
    if (graph.stride() <= 255 && graph.height() + 2 <= 255)
        fill(narrow_);
    else
        fill(wide_);
    jump_ = {};
    bounds_ = {};
    buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

JumpTable::Box<std::int16_t> JumpTable::bounds(std::int32_t index, int k) const {
    auto box = [k](const auto& c) -> Box<std::int16_t> {
        if (c.minX[k] > c.maxX[k]) return {1, 0, 1, 0};
        return {c.minX[k], c.maxX[k], c.minY[k], c.maxY[k]};
    };
    return narrow() ? box(narrow_[compact_[index]]) : box(wide_[compact_[index]]);
}

void JumpTable::buildJumps(const GridGraph& graph) {
    const int w = graph.width(), h = graph.height(), s = graph.stride();
    const auto off = graph.moveOffsets();
    const std::uint8_t* c = graph.cells();
    jump_.assign(static_cast<std::size_t>(graph.cellCount()) * 8, 0);
    auto J = [&](std::int32_t n, int k) -> std::int16_t& {
        return jump_[static_cast<std::size_t>(n) * 8 + k];
    };
    auto next = [](int j) { return static_cast<std::int16_t>(j > 0 ? j + 1 : j - 1); };
    // Straight lines first (diagonals read them), each scanned from its far end back.
    for (int k = 0; k < 4; ++k) {
        const std::int32_t o = off[k];
        const std::int32_t p = kDx[k] != 0 ? s : 1;  // across the line
        for (int yi = 0; yi < h; ++yi)
            for (int xi = 0; xi < w; ++xi) {
                const int x = kDx[k] > 0 ? w - 1 - xi : xi;
                const int y = kDy[k] > 0 ? h - 1 - yi : yi;
                const std::int32_t n = graph.index({x, y});
                if (!c[n]) continue;
                const std::int32_t m = n + o;
                if (!c[m])
                    J(n, k) = 0;
                else if ((c[m + p] && !c[n + p]) || (c[m - p] && !c[n - p]))
                    J(n, k) = 1;
                else
                    J(n, k) = next(J(m, k));
            }
    }
    // A diagonal stops where either straight part finds a jump point; each step needs both side
    // nodes open.
    for (int k = 4; k < 8; ++k) {
        const std::int32_t o = off[k];
        const int kx = kDx[k] > 0 ? 0 : 1, ky = kDy[k] > 0 ? 2 : 3;
        const std::uint8_t* moves = graph.moves();
        for (int yi = 0; yi < h; ++yi)
            for (int xi = 0; xi < w; ++xi) {
                const int x = kDx[k] > 0 ? w - 1 - xi : xi;
                const int y = kDy[k] > 0 ? h - 1 - yi : yi;
                const std::int32_t n = graph.index({x, y});
                if (!c[n]) continue;
                if (!(moves[n] >> k & 1u)) {
                    J(n, k) = 0;
                    continue;
                }
                const std::int32_t m = n + o;
                J(n, k) = (J(m, kx) > 0 || J(m, ky) > 0) ? 1 : next(J(m, k));
            }
    }
}

void JumpTable::buildBounds(const GridGraph& graph, int threads) {
    const std::size_t cells = static_cast<std::size_t>(graph.cellCount());
    constexpr Box<std::int16_t> kEmpty{
        std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::min()};
    bounds_.assign(cells * 8, kEmpty);
    const int s = graph.stride();
    std::vector<std::int16_t> px(cells), py(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        px[i] = static_cast<std::int16_t>(static_cast<int>(i) % s);
        py[i] = static_cast<std::int16_t>(static_cast<int>(i) / s);
    }
    std::vector<std::int32_t> sources;
    for (std::size_t i = 0; i < cells; ++i)
        if (graph.cells()[i]) sources.push_back(static_cast<std::int32_t>(i));

    std::atomic<std::size_t> nextSource{0};
    auto work = [&] {
        // One exact Dijkstra per source; every node keeps the set of first moves that start an
        // optimal path to it from the source. Buckets one unit wide: a move costs at least one
        // unit, so nothing in a bucket changes another node of it, and three buckets in a ring
        // hold all that is open.
        std::vector<std::int64_t> dist(cells);
        std::vector<std::uint8_t> first(cells);
        std::vector<std::uint32_t> seen(cells, 0), done(cells, 0);
        std::vector<std::int32_t> bucket[3];
        std::uint32_t gen = 0;
        const std::uint8_t* moves = graph.moves();
        const std::int32_t off[8] = {1, -1, s, -s, 1 + s, 1 - s, -1 + s, -1 - s};
        const std::int64_t cost[8] = {kStraight, kStraight, kStraight, kStraight,
                                      kDiagonal, kDiagonal, kDiagonal, kDiagonal};
        for (;;) {
            const std::size_t chunk = nextSource.fetch_add(16);
            if (chunk >= sources.size()) return;
            const std::size_t end = std::min(sources.size(), chunk + 16);
            for (std::size_t si = chunk; si < end; ++si) {
                const std::int32_t src = sources[si];
                ++gen;
                Box<std::int16_t>* box = bounds_.data() + static_cast<std::size_t>(src) * 8;
                std::size_t open = 0;
                auto relax = [&](std::int32_t m, std::int64_t nd, std::uint8_t mask) {
                    if (seen[m] != gen || nd < dist[m]) {
                        seen[m] = gen;
                        dist[m] = nd;
                        first[m] = mask;
                        bucket[(nd >> 32) % 3].push_back(m);
                        ++open;
                    } else if (nd == dist[m]) {
                        first[m] |= mask;
                    }
                };
                seen[src] = gen;
                done[src] = gen;
                dist[src] = 0;
                for (unsigned mv = moves[src]; mv; mv &= mv - 1) {
                    const int k = std::countr_zero(mv);
                    relax(src + off[k], cost[k], static_cast<std::uint8_t>(1u << k));
                }
                for (std::int64_t b = 1; open > 0; ++b) {
                    std::vector<std::int32_t>& list = bucket[b % 3];
                    // Appends during the loop land in later buckets only.
                    for (std::size_t i = 0; i < list.size(); ++i) {
                        const std::int32_t n = list[i];
                        if (done[n] == gen || (dist[n] >> 32) != b) continue;
                        done[n] = gen;
                        const std::uint8_t f = first[n];
                        for (unsigned bits = f; bits; bits &= bits - 1) {
                            Box<std::int16_t>& bx = box[std::countr_zero(bits)];
                            bx.minX = std::min(bx.minX, px[n]);
                            bx.maxX = std::max(bx.maxX, px[n]);
                            bx.minY = std::min(bx.minY, py[n]);
                            bx.maxY = std::max(bx.maxY, py[n]);
                        }
                        const std::int64_t dn = dist[n];
                        for (unsigned mv = moves[n]; mv; mv &= mv - 1) {
                            const int k = std::countr_zero(mv);
                            const std::int32_t m = n + off[k];
                            if (done[m] != gen) relax(m, dn + cost[k], f);
                        }
                    }
                    open -= list.size();
                    list.clear();
                }
            }
        }
    };
    const int n = std::clamp(threads, 1, static_cast<int>(sources.size() / 64 + 1));
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace lapida
