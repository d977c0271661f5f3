// The searches against known optimal answers and against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/pathfinding/GoalField.h"
#include "platform/pathfinding/MovingAi.h"
#include "platform/pathfinding/PathSearch.h"

namespace lapida {
namespace {

const std::string kMovingAiDir = std::string(LAPIDA_SHARED_DIR) + "/bench-data/movingai/";

// A corner list is a real path: it starts and ends where asked, every leg is straight or
// diagonal, every node on it is walkable, and no diagonal step cuts a corner.
void expectValidCorners(const GridGraph& g, const std::vector<NodeCoord>& c, NodeCoord s,
                        NodeCoord t) {
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), s);
    EXPECT_EQ(c.back(), t);
    for (std::size_t i = 1; i < c.size(); ++i) {
        const int dx = c[i].x - c[i - 1].x, dy = c[i].y - c[i - 1].y;
        ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << "leg " << i;
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        for (NodeCoord n = c[i - 1]; !(n == c[i]);) {
            if (sx && sy) {
                ASSERT_TRUE(g.walkable({n.x + sx, n.y}) && g.walkable({n.x, n.y + sy}))
                    << "corner cut";
            }
            n = {n.x + sx, n.y + sy};
            ASSERT_TRUE(g.walkable(n));
        }
    }
}

// Every search against a scenario's known optimal lengths, with valid corners of that length.
void expectOptimalLengths(const std::string& map, const std::string& scenario,
                          std::size_t expectedQueries) {
    const GridGraph g = loadMovingAiMap(map);
    const auto queries = loadMovingAiScenario(scenario);
    ASSERT_EQ(queries.size(), expectedQueries);  // the whole file was read
    PathSearch search;
    GoalField field;
    std::vector<NodeCoord> corners;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const MovingAiQuery& q = queries[i];
        SCOPED_TRACE("query " + std::to_string(i));
        const double a = search.astar(g, q.start, q.goal, corners);
        EXPECT_NEAR(a, q.optimalLength, 1e-5);
        expectValidCorners(g, corners, q.start, q.goal);
        EXPECT_NEAR(cornerPathLength(corners), a, 1e-9);

        const double j = search.jumpPoint(g, q.start, q.goal, corners);
        EXPECT_NEAR(j, q.optimalLength, 1e-5);
        expectValidCorners(g, corners, q.start, q.goal);
        EXPECT_NEAR(cornerPathLength(corners), j, 1e-9);

        const double p = search.jumpPointPlus(g, q.start, q.goal, corners);
        EXPECT_NEAR(p, q.optimalLength, 1e-5);
        expectValidCorners(g, corners, q.start, q.goal);
        EXPECT_NEAR(cornerPathLength(corners), p, 1e-9);

        if (!field.matches(g, q.goal)) field.build(g, q.goal);
        const double f = field.trace(g, q.start, corners);
        EXPECT_NEAR(f, q.optimalLength, 1e-5);
        expectValidCorners(g, corners, q.start, q.goal);
        EXPECT_NEAR(cornerPathLength(corners), f, 1e-9);
        if (::testing::Test::HasFailure()) break;
    }
}

// A small map of our own (rooms, doors, pillars, a diagonal wall no path may cut through) with
// optimal lengths worked out separately: always there, so the check always runs.
TEST(PathSearch, FindsTheOptimalLengthsOnTheSmallMap) {
    const std::string dir = std::string(LAPIDA_TEST_DATA) + "/pathfinding/";
    expectOptimalLengths(dir + "small.map", dir + "small.map.scen", 120);
}

TEST(PathSearch, FindsTheBenchmarkOptimalLengths) {
    // The public benchmark map sits beside the project, not in it. CI sets
    // LAPIDA_REQUIRE_BENCH_DATA, so there a missing map fails instead of passing quietly.
    if (!std::filesystem::exists(kMovingAiDir + "arena2.map.scen")) {
        if (std::getenv("LAPIDA_REQUIRE_BENCH_DATA"))
            FAIL() << "benchmark map not found in " << kMovingAiDir
                   << " (LAPIDA_REQUIRE_BENCH_DATA is set)";
        GTEST_SKIP() << "benchmark map not found in " << kMovingAiDir;
    }
    // The whole file: a version line and 910 queries.
    expectOptimalLengths(kMovingAiDir + "arena2.map", kMovingAiDir + "arena2.map.scen", 910);
}

// Random clutter exercises the blocked-side and forced-neighbour cases that open maps rarely do.
TEST(PathSearch, AllSearchesAgreeOnRandomGrids) {
    struct Case {
        int width, height;
        double blocked;
    };
    const Case cases[] = {
        {40, 30, 0.10}, {40, 30, 0.25}, {33, 47, 0.35}, {1, 20, 0.1}, {64, 3, 0.2}};
    std::mt19937 rng(12345);
    PathSearch search;
    GoalField field;
    std::vector<NodeCoord> corners;
    for (const Case& cs : cases) {
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(cs.width) * cs.height);
        std::bernoulli_distribution blocked(cs.blocked);
        for (auto& c : cells) c = !blocked(rng);
        const GridGraph g = GridGraph::fromCells(cs.width, cs.height, cells);
        std::uniform_int_distribution<int> rx(0, cs.width - 1), ry(0, cs.height - 1);
        for (int i = 0; i < 300; ++i) {
            const NodeCoord s{rx(rng), ry(rng)}, t{rx(rng), ry(rng)};
            SCOPED_TRACE(testing::Message() << cs.width << "x" << cs.height << " " << s.x << ","
                                            << s.y << " -> " << t.x << "," << t.y);
            const double a = search.astar(g, s, t, corners);
            const double j = search.jumpPoint(g, s, t, corners);
            if (j >= 0) expectValidCorners(g, corners, s, t);
            const double p = search.jumpPointPlus(g, s, t, corners);
            if (p >= 0) expectValidCorners(g, corners, s, t);
            field.build(g, t);
            const double f = field.trace(g, s, corners);
            if (f >= 0) expectValidCorners(g, corners, s, t);
            EXPECT_NEAR(a, j, 1e-9);
            EXPECT_NEAR(a, p, 1e-9);
            EXPECT_NEAR(a, f, 1e-9);
            EXPECT_EQ(a >= 0, g.walkable(s) && g.walkable(t) && g.region(s) == g.region(t));
            if (HasFailure()) return;
        }
    }
}

// The field grows only as far as the starts asked so far: near starts first, then far ones,
// must give what the whole field gives, corner for corner, and leave the far side unsettled
// until asked. A trace that meets an earlier one copies its rest, so each is also held against
// a trace from a field that has walked nothing yet.
TEST(GoalField, GrownOnDemandMatchesTheWholeField) {
    std::mt19937 rng(77);
    std::vector<std::uint8_t> cells(60 * 40);
    std::bernoulli_distribution blocked(0.2);
    for (auto& c : cells) c = !blocked(rng);
    const GridGraph g = GridGraph::fromCells(60, 40, cells);
    std::vector<NodeCoord> starts;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) starts.push_back({x, y});
    GoalField grown, whole, fresh;
    std::vector<NodeCoord> a, b, c;
    for (const NodeCoord goal : {NodeCoord{30, 20}, NodeCoord{31, 20}, NodeCoord{2, 3}}) {
        if (!g.walkable(goal)) continue;
        whole.build(g, goal);
        whole.finish(g);
        grown.build(g, goal);
        // Nearest first: the field is then grown a little per start.
        std::sort(starts.begin(), starts.end(), [&](NodeCoord p, NodeCoord q) {
            return std::abs(p.x - goal.x) + std::abs(p.y - goal.y) <
                   std::abs(q.x - goal.x) + std::abs(q.y - goal.y);
        });
        grown.trace(g, starts[20], a);
        EXPECT_LT(grown.lastWork(), whole.lastWork() / 4);
        for (const NodeCoord s : starts) {
            SCOPED_TRACE(testing::Message()
                         << goal.x << "," << goal.y << " from " << s.x << "," << s.y);
            EXPECT_EQ(grown.trace(g, s, a), whole.trace(g, s, b));
            EXPECT_EQ(a, b);
            fresh.build(g, goal);
            EXPECT_EQ(fresh.trace(g, s, c), whole.trace(g, s, b));
            EXPECT_EQ(b, c);
            if (HasFailure()) return;
        }
        EXPECT_EQ(grown.lastWork(), whole.lastWork());
        // Asked again and again (past the point where the walked traces are forgotten), the
        // answers stay the same.
        std::vector<std::vector<NodeCoord>> first(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) whole.trace(g, starts[i], first[i]);
        for (int round = 0; round < 40; ++round)
            for (std::size_t i = 0; i < starts.size(); ++i) {
                grown.trace(g, starts[i], a);
                ASSERT_EQ(a, first[i]) << "round " << round;
            }
    }
}

}  // namespace
}  // namespace lapida
