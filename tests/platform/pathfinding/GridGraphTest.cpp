// Building the grid from walls, placing points on it, and the line-of-sight rule.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/pathfinding/GridGraph.h"
#include "platform/pathfinding/MovingAi.h"

namespace lapida {
namespace {

TEST(GridGraph, ClearanceBlocksNodesWhoseDiscTouchesAWall) {
    // One unit wall square; nodes of 0.5 from (-2, -2), so centres sit at odd multiples of 0.25.
    const WallRect wall{{0, 0}, {1, 1}};
    struct Case {
        Vec2 centre;
        float clearance;
        bool blocked;
    };
    const Case cases[] = {
        {{0.25f, 0.25f}, 0.0f, true},   // inside the wall
        {{1.25f, 0.25f}, 0.0f, false},  // beside it, no clearance
        {{1.25f, 0.25f}, 0.2f, false},  // 0.25 away
        {{1.25f, 0.25f}, 0.3f, true},
        {{1.25f, 1.25f}, 0.3f, false},  // diagonal from the corner: 0.354 away (a disc, not a box)
        {{1.25f, 1.25f}, 0.4f, true},
        {{-0.75f, 0.75f}, 0.7f, false},  // 0.75 away
        {{-0.75f, 0.75f}, 0.8f, true},
    };
    for (const Case& c : cases) {
        const GridGraph g =
            GridGraph::fromWalls({-2, -2}, 0.5f, 8, 8, std::span(&wall, 1), c.clearance);
        const NodeCoord n = g.nodeAt(c.centre);
        EXPECT_EQ(g.nodeCenter(n), c.centre);
        EXPECT_EQ(!g.walkable(n), c.blocked)
            << c.centre.x << "," << c.centre.y << " r=" << c.clearance;
    }
}

TEST(GridGraph, ConvertsBetweenWorldAndNodes) {
    const GridGraph g = GridGraph::fromWalls({-3, 2}, 0.25f, 24, 16, {}, 0);
    EXPECT_EQ(g.nodeAt({-3, 2}), (NodeCoord{0, 0}));
    EXPECT_EQ(g.nodeAt({-2.99f, 2.26f}), (NodeCoord{0, 1}));
    EXPECT_EQ(g.nodeAt({-3.01f, 1.99f}), (NodeCoord{-1, -1}));  // outside, not clamped
    EXPECT_FALSE(g.walkable({-1, -1}));
    EXPECT_EQ(g.nodeCenter({4, 2}), (Vec2{-1.875f, 2.625f}));
    EXPECT_EQ(g.nodeAt(g.nodeCenter({23, 15})), (NodeCoord{23, 15}));
}

TEST(GridGraph, NearestWalkablePrefersTheGivenRegion) {
    // Two rooms split by a wall row; the query point sits in the wall, a bit closer to room B.
    std::vector<std::uint8_t> cells(10 * 7, 1);
    for (int x = 0; x < 10; ++x) cells[3 * 10 + x] = 0;
    const GridGraph g = GridGraph::fromCells(10, 7, cells);
    const Vec2 p{4.5f, 3.6f};
    const int roomA = g.region({0, 0}), roomB = g.region({0, 6});
    ASSERT_NE(roomA, roomB);
    EXPECT_EQ(g.nearestWalkable(p, 5), (NodeCoord{4, 4}));
    EXPECT_EQ(g.nearestWalkable(p, 5, roomA), (NodeCoord{4, 2}));
    EXPECT_EQ(g.nearestWalkable(p, 1.0f, roomA), (NodeCoord{4, 4}));  // room A is out of reach
    EXPECT_FALSE(g.nearestWalkable(p, 0.5f));
    EXPECT_EQ(g.nearestWalkable({-50, 0.5f}, 100), (NodeCoord{0, 0}));  // far outside the grid
}

// The line test against a brute-force one: clip the segment against every node square (closed,
// so passing through a corner touches all four nodes there).
TEST(GridGraph, SegmentClearMatchesBruteForce) {
    std::mt19937 rng(99);
    std::vector<std::uint8_t> cells(20 * 15);
    std::bernoulli_distribution blocked(0.15);
    for (auto& c : cells) c = !blocked(rng);
    const GridGraph g = GridGraph::fromCells(20, 15, cells, {-5, 1}, 0.5f);
    auto touches = [](double ax, double ay, double bx, double by, int x, int y) {
        double t0 = 0, t1 = 1;
        const double d[2] = {bx - ax, by - ay}, a[2] = {ax, ay}, lo[2] = {double(x), double(y)};
        for (int k = 0; k < 2; ++k) {
            if (d[k] == 0) {
                if (a[k] < lo[k] || a[k] > lo[k] + 1) return false;
                continue;
            }
            double ta = (lo[k] - a[k]) / d[k], tb = (lo[k] + 1 - a[k]) / d[k];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        return t0 <= t1;
    };
    auto bruteForce = [&](NodeCoord a, NodeCoord b) {
        for (int y = -1; y <= 15; ++y)
            for (int x = -1; x <= 20; ++x)
                if (touches(a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5, x, y) &&
                    !g.walkable({x, y}))
                    return false;
        return true;
    };
    std::uniform_int_distribution<int> rx(0, 19), ry(0, 14);
    int clear = 0;
    for (int i = 0; i < 1500; ++i) {
        const NodeCoord a{rx(rng), ry(rng)}, b{rx(rng), ry(rng)};
        if (!g.walkable(a) || !g.walkable(b)) continue;
        const bool expect = bruteForce(a, b);
        EXPECT_EQ(g.segmentClear(a, b), expect) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        EXPECT_EQ(g.segmentClear(g.nodeCenter(a), g.nodeCenter(b)), expect);
        clear += expect;
    }
    EXPECT_GT(clear, 20);  // the sample has both outcomes
    // Arbitrary world points, as the ends of a path are.
    std::uniform_real_distribution<float> wx(-5.5f, 5.5f), wy(0.5f, 9);
    for (int i = 0; i < 1500; ++i) {
        const Vec2 a{wx(rng), wy(rng)}, b{wx(rng), wy(rng)};
        const double ax = (a.x + 5.0) / 0.5, ay = (a.y - 1.0) / 0.5, bx = (b.x + 5.0) / 0.5,
                     by = (b.y - 1.0) / 0.5;
        bool expect = true;
        for (int y = -2; y <= 16 && expect; ++y)
            for (int x = -2; x <= 21 && expect; ++x)
                if (touches(ax, ay, bx, by, x, y) && !g.walkable({x, y})) expect = false;
        EXPECT_EQ(g.segmentClear(a, b), expect) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
    // A diagonal between two blocked nodes that only touch at a corner is not clear.
    const std::uint8_t checker[] = {1, 0, 0, 1};
    const GridGraph c = GridGraph::fromCells(2, 2, checker);
    EXPECT_FALSE(c.segmentClear(NodeCoord{0, 0}, NodeCoord{1, 1}));
    EXPECT_FALSE(c.segmentClear(Vec2{0.5f, 0.5f}, Vec2{1.5f, 1.5f}));
}

TEST(GridGraph, ReadsBenchmarkMapsAndRejectsBrokenOnes) {
    std::istringstream ok("type octile\nheight 2\nwidth 3\nmap\n.@T\nGS.\n");
    const GridGraph g = parseMovingAiMap(ok, "ok.map");
    EXPECT_EQ(g.width(), 3);
    EXPECT_EQ(g.height(), 2);
    EXPECT_TRUE(g.walkable({0, 0}));
    EXPECT_FALSE(g.walkable({1, 0}));
    EXPECT_FALSE(g.walkable({2, 0}));
    EXPECT_EQ(g.walkableCount(), 4);
    const char* broken[] = {
        "type octile\nheight 2\nwidth 3\nmap\n...\n",        // a row missing
        "type octile\nheight 2\nwidth 3\nmap\n...\n....\n",  // a row too long
        "type octile\nheight x\nwidth 3\nmap\n",
        "type octile\nheight 2\nwidth 3\n",
    };
    for (const char* text : broken) {
        std::istringstream in(text);
        try {
            parseMovingAiMap(in, "broken.map");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("broken.map"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace lapida
