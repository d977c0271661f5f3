/*
 * Builds the walkability grid and answers geometric questions on it. Both factories write a padded
 * cell array, blocked along its border, and then call finish(), which derives the version,
 * regions, allowed moves and bit rows from those cells. The cells must therefore be complete
 * before finish() runs and stay unchanged after it. The queries only read this data, and the
 * border lets neighbour reads skip bounds checks. The one thing made later is the jump table,
 * built once on first demand and shared between copies of a graph.
 */
#include "platform/pathfinding/GridGraph.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/pathfinding/JumpTable.h"

namespace lapida {

namespace {

// Counts from 1, so 0 stays free to mean an empty graph. The atomic increment gives graphs built
// on different threads different numbers.
std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Grid coordinates clamped to a range an int holds, so far-away points stay harmless.
int floorToInt(double v) {
    constexpr double kLimit = 1 << 30;
    if (!(v > -kLimit)) return -(1 << 30);  // also catches NaN
    if (v > kLimit) return 1 << 30;
    return static_cast<int>(std::floor(v));
}

}  // namespace

GridGraph GridGraph::fromWalls(Vec2 origin, float nodeSize, int width, int height,
                               std::span<const WallRect> walls, float clearance) {
    // Written as a negated comparison so that a NaN node size is refused too.
    if (!(nodeSize > 0) || width < 1 || height < 1)
        throw std::invalid_argument("grid graph needs a positive node size and at least one node");
    GridGraph g;
    g.width_ = width;
    g.height_ = height;
    g.origin_ = origin;
    g.nodeSize_ = nodeSize;
    // Zeroes the inner nodes and the border alike. The loop below opens only the inner ones, so
    // the border stays blocked.
    g.cells_.assign(static_cast<std::size_t>(g.stride()) * (height + 2), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.cells_[g.index({x, y})] = 1;

    // A negative clearance counts as zero.
    const double r = std::max(0.0f, clearance);
    for (const WallRect& w : walls) {
        const double x0 = std::min(w.min.x, w.max.x), x1 = std::max(w.min.x, w.max.x);
        const double y0 = std::min(w.min.y, w.max.y), y1 = std::max(w.min.y, w.max.y);
        // Only nodes whose centre can be within r of the rectangle.
        const int nx0 = std::max(0, floorToInt((x0 - r - origin.x) / nodeSize - 0.5));
        // Centre i lies at (i + 0.5) * nodeSize, hence the - 0.5; the extra node is slack that the
        // exact test below sorts out. With origin 0, node size 1, r 0.5 and a wall from x 2 to 3,
        // nodes 1 to 4 are scanned, but only node 2 (centre 2.5) is near enough in x.
        const int nx1 = std::min(width - 1, floorToInt((x1 + r - origin.x) / nodeSize - 0.5) + 1);
        const int ny0 = std::max(0, floorToInt((y0 - r - origin.y) / nodeSize - 0.5));
        const int ny1 = std::min(height - 1, floorToInt((y1 + r - origin.y) / nodeSize - 0.5) + 1);
        for (int y = ny0; y <= ny1; ++y) {
            const Vec2 cy = g.nodeCenter({0, y});
            const double dy = cy.y < y0 ? y0 - cy.y : (cy.y > y1 ? cy.y - y1 : 0.0);
            for (int x = nx0; x <= nx1; ++x) {
                const Vec2 c = g.nodeCenter({x, y});
                const double dx = c.x < x0 ? x0 - c.x : (c.x > x1 ? c.x - x1 : 0.0);
                const bool inside = dx == 0 && dy == 0;
                // The strict comparison leaves a centre exactly r away walkable. It could never
                // block anything at r = 0, so centres in or on the rectangle need the separate
                // inside test.
                if (inside || dx * dx + dy * dy < r * r) g.cells_[g.index({x, y})] = 0;
            }
        }
    }
    g.finish();
    return g;
}

GridGraph GridGraph::fromCells(int width, int height, std::span<const std::uint8_t> walkable,
                               Vec2 origin, float nodeSize) {
    if (!(nodeSize > 0) || width < 1 || height < 1)
        throw std::invalid_argument("grid graph needs a positive node size and at least one node");
    // The copy below indexes the list without checks, so its length has to match first. The
    // product is taken in size_t so that it does not overflow an int.
    if (walkable.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("grid graph cell list does not match its width and height");
    GridGraph g;
    g.width_ = width;
    g.height_ = height;
    g.origin_ = origin;
    g.nodeSize_ = nodeSize;
    g.cells_.assign(static_cast<std::size_t>(g.stride()) * (height + 2), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.cells_[g.index({x, y})] = walkable[static_cast<std::size_t>(y) * width + x] ? 1 : 0;
    g.finish();
    return g;
}

// Kept behind a shared pointer because a once_flag and an atomic cannot be copied, while a graph
// can; its copies then point to the same table.
struct GridGraph::Lazy {
    std::once_flag once;
    std::unique_ptr<const JumpTable> table;
    std::atomic<bool> built{false};
};

const JumpTable& GridGraph::jumpTable() const {
    Lazy& lazy = *lazy_;
    // The acquire load pairs with the release store below: a thread that reads true also sees the
    // finished table.
    if (lazy.built.load(std::memory_order_acquire)) return *lazy.table;  // the common case, cheap
    // Threads that arrive during the build wait here for it. If the build throws, the flag stays
    // unset and a later call tries again.
    std::call_once(lazy.once, [&] {
        // A few threads: the bounds are one search per node; more would crowd out the frame.
        const int threads =
            static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        lazy.table = std::make_unique<const JumpTable>(*this, threads);
        lazy.built.store(true, std::memory_order_release);
    });
    return *lazy.table;
}

// Never starts a build, and copes with a default-constructed graph, which has no lazy state.
bool GridGraph::hasJumpTable() const {
    return lazy_ && lazy_->built.load(std::memory_order_acquire);
}

// Flood-fills the regions, then derives the move masks and the bit rows. The fresh lazy state
// keeps a new graph from sharing another graph's jump table.
void GridGraph::finish() {
    version_ = nextVersion();
    lazy_ = std::make_shared<Lazy>();
    region_.assign(cells_.size(), -1);
    regionSizes_.clear();
    walkableCount_ = 0;
    std::vector<std::int32_t> stack;
    const int s = stride();
    // Straight steps are enough: a diagonal move needs both side nodes open, so it never joins
    // nodes that straight moves leave apart.
    const int offsets[4] = {1, -1, s, -s};
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        if (!cells_[i] || region_[i] >= 0) continue;
        const int id = static_cast<int>(regionSizes_.size());
        int size = 0;
        region_[i] = id;
        stack.push_back(i);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            ++size;
            for (int o : offsets) {
                const int m = n + o;
                if (cells_[m] && region_[m] < 0) {
                    // Marked when pushed rather than when popped, so a node enters the stack once
                    // and is counted once.
                    region_[m] = id;
                    stack.push_back(m);
                }
            }
        }
        regionSizes_.push_back(size);
        walkableCount_ += size;
    }

    moves_.assign(cells_.size(), 0);
    {
        const auto& dx = kMoveDx;
        const auto& dy = kMoveDy;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int n = index({x, y});
                if (!cells_[n]) continue;
                std::uint8_t m = 0;
                for (int k = 0; k < 8; ++k) {
                    if (!cells_[n + dx[k] + dy[k] * s]) continue;
                    // Moves 4 to 7 are the diagonals. For +x+y, the nodes at n + 1 and n + s must
                    // both be open, or the move would cut a corner.
                    if (k >= 4 && (!cells_[n + dx[k]] || !cells_[n + dy[k] * s])) continue;
                    m |= static_cast<std::uint8_t>(1u << k);
                }
                moves_[n] = m;
            }
    }

    const int pw = stride(), ph = height_ + 2;
    // Sized for the longer side so rows and columns share one word count. A 100 x 100 grid has 102
    // padded positions: (64 + 102 + 64) / 64 + 2 = 5 words, which leaves spare blocked bits at the
    // end.
    bitWords_ = (kBitMargin + std::max(pw, ph) + kBitMargin) / 64 + 2;
    rowBits_.assign(static_cast<std::size_t>(ph) * bitWords_, 0);
    colBits_.assign(static_cast<std::size_t>(pw) * bitWords_, 0);
    for (int py = 0; py < ph; ++py)
        for (int px = 0; px < pw; ++px)
            if (cells_[static_cast<std::size_t>(py) * pw + px]) {
                const int rb = px + kBitMargin, cb = py + kBitMargin;
                rowBits_[static_cast<std::size_t>(py) * bitWords_ + rb / 64] |= std::uint64_t{1}
                                                                                << (rb % 64);
                colBits_[static_cast<std::size_t>(px) * bitWords_ + cb / 64] |= std::uint64_t{1}
                                                                                << (cb % 64);
            }
}

int GridGraph::regionSize(int region) const {
    if (region < 0 || region >= static_cast<int>(regionSizes_.size())) return 0;
    return regionSizes_[region];
}

// Floors rather than truncates: with origin 0 and node size 1, x = -0.3 gives node -1, not 0.
NodeCoord GridGraph::nodeAt(Vec2 world) const {
    return {floorToInt((static_cast<double>(world.x) - origin_.x) / nodeSize_),
            floorToInt((static_cast<double>(world.y) - origin_.y) / nodeSize_)};
}

Vec2 GridGraph::nodeCenter(NodeCoord n) const {
    return {origin_.x + (static_cast<float>(n.x) + 0.5f) * nodeSize_,
            origin_.y + (static_cast<float>(n.y) + 0.5f) * nodeSize_};
}

// Looks through square rings of growing radius around the clamped node, tracking the best node
// overall and the best in the preferred region separately, so the first can stand in when the
// second is not found.
std::optional<NodeCoord> GridGraph::nearestWalkable(Vec2 world, float maxDistance,
                                                    int preferRegion) const {
    // An empty graph must leave here, since the clamps below need a valid upper bound. The negated
    // test also turns away a NaN distance.
    if (width_ == 0 || !(maxDistance >= 0)) return std::nullopt;
    NodeCoord c = nodeAt(world);
    c.x = std::clamp(c.x, 0, width_ - 1);
    c.y = std::clamp(c.y, 0, height_ - 1);
    if (walkable(c) && (preferRegion < 0 || region(c) == preferRegion)) return c;

    const double maxD2 = static_cast<double>(maxDistance) * maxDistance;
    double bestAny = std::numeric_limits<double>::infinity(), bestPref = bestAny;
    std::optional<NodeCoord> any, pref;
    auto consider = [&](NodeCoord n) {
        if (!walkable(n)) return;
        const Vec2 p = nodeCenter(n);
        const double dx = static_cast<double>(p.x) - world.x,
                     dy = static_cast<double>(p.y) - world.y;
        const double d2 = dx * dx + dy * dy;
        if (d2 > maxD2) return;
        // Breaking ties by row, then column, makes the result independent of the order in which a
        // ring is visited.
        auto better = [&](const std::optional<NodeCoord>& cur, double curD2) {
            return !cur || d2 < curD2 ||
                   (d2 == curD2 && (n.y < cur->y || (n.y == cur->y && n.x < cur->x)));
        };
        if (better(any, bestAny)) any = n, bestAny = d2;
        if (preferRegion >= 0 && region(n) == preferRegion && better(pref, bestPref))
            pref = n, bestPref = d2;
    };
    const int maxRing = std::max(width_, height_);
    for (int r = 0; r <= maxRing; ++r) {
        // Every centre on ring r is at least (r - 0.5) nodes from the (clamped) point.
        const double lower = (r - 0.5) * nodeSize_;
        if (lower > 0) {
            const double lower2 = lower * lower;
            if (lower2 > maxD2) break;
            // With a preferred region this stays infinite until one of its nodes is found, so a
            // close node of another region does not end the search early. The strict comparison
            // below still lets a ring that could tie be examined.
            const double needed = preferRegion >= 0 ? bestPref : bestAny;
            if (lower2 > needed) break;
        }
        if (r == 0) {
            consider(c);
            continue;
        }
        for (int x = c.x - r; x <= c.x + r; ++x) {
            consider({x, c.y - r});
            consider({x, c.y + r});
        }
        // Leaves out the corners, which the rows above have already covered.
        for (int y = c.y - r + 1; y <= c.y + r - 1; ++y) {
            consider({c.x - r, y});
            consider({c.x + r, y});
        }
    }
    return pref ? pref : any;
}

// Walks from node to node in grid units, each time crossing whichever grid line the segment meets
// next.
bool GridGraph::segmentClear(Vec2 a, Vec2 b) const {
    if (width_ == 0) return false;
    const double ax = (static_cast<double>(a.x) - origin_.x) / nodeSize_;
    const double ay = (static_cast<double>(a.y) - origin_.y) / nodeSize_;
    const double bx = (static_cast<double>(b.x) - origin_.x) / nodeSize_;
    const double by = (static_cast<double>(b.y) - origin_.y) / nodeSize_;
    int cx = floorToInt(ax), cy = floorToInt(ay);
    if (!walkable({cx, cy})) return false;
    const double dx = bx - ax, dy = by - ay;
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Crossings closer than this (in segment parameter) count as passing through a corner.
    constexpr double kCornerEps = 1e-9;
    const int maxSteps = std::abs(floorToInt(bx) - cx) + std::abs(floorToInt(by) - cy) + 2;
    for (int step = 0; step < maxSteps; ++step) {
        // The segment parameter, 0 at a and 1 at b, of the next vertical grid line. From ax = 0.5
        // with dx = 2, the line at 1 is met at 0.25. An axis without movement gets infinity and is
        // never chosen.
        const double tx = sx ? ((cx + (sx > 0 ? 1 : 0)) - ax) / dx : kInf;
        const double ty = sy ? ((cy + (sy > 0 ? 1 : 0)) - ay) / dy : kInf;
        const double t = std::min(tx, ty);
        // A crossing at exactly 1 is still followed, because a segment ending on a grid line
        // touches the node beyond it. A zero-length segment returns here, before the subtraction
        // of two infinities below.
        if (t > 1) return true;
        if (std::abs(tx - ty) <= kCornerEps) {
            if (!walkable({cx + sx, cy}) || !walkable({cx, cy + sy})) return false;
            cx += sx;
            cy += sy;
        } else if (tx < ty) {
            cx += sx;
        } else {
            cy += sy;
        }
        if (!walkable({cx, cy})) return false;
    }
    return true;
}

bool GridGraph::segmentClear(NodeCoord a, NodeCoord b) const {
    // Also guarantees that both ends are inside the grid; the walk stays within their bounding
    // box, so the raw cell reads need no bounds checks.
    if (!walkable(a) || !walkable(b)) return false;
    const int sx = b.x > a.x ? 1 : (b.x < a.x ? -1 : 0);
    const int sy = b.y > a.y ? 1 : (b.y < a.y ? -1 : 0);
    const long long nx = std::abs(b.x - a.x), ny = std::abs(b.y - a.y);
    const std::uint8_t* cells = cells_.data();
    const int s = stride();
    int i = index(a);
    // From centre to centre the k-th vertical boundary is crossed at t = (2k+1) / (2 nx), the
    // k-th horizontal one at (2k+1) / (2 ny); compare those fractions exactly.
    long long ix = 0, iy = 0;
    while (ix < nx || iy < ny) {
        // Negative means the vertical boundary comes first. From (0,0) to (2,1) the values are -1,
        // 1, -3, so the walk visits (1,0), (1,1), (2,1). Once an axis has made all its crossings,
        // the sign always picks the other one.
        const long long cmp = (2 * ix + 1) * ny - (2 * iy + 1) * nx;
        if (cmp == 0) {
            // The segment passes exactly through a corner, so both side nodes must be open; the
            // diagonal node is tested after the step.
            if (!cells[i + sx] || !cells[i + sy * s]) return false;
            i += sx + sy * s;
            ++ix;
            ++iy;
        } else if (cmp < 0) {
            i += sx;
            ++ix;
        } else {
            i += sy * s;
            ++iy;
        }
        if (!cells[i]) return false;
    }
    return true;
}

}  // namespace lapida
