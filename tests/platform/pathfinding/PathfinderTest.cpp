// Waypoints as agents get them: never through a wall, ends handled, the shared-goal cache.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/pathfinding/Pathfinder.h"

namespace lapida {
namespace {

// Independent of the grid's own line test: walk each segment in tiny steps and require every
// node within a hair of each step to be walkable; for wall maps also keep the distance to every
// wall above the clearance minus the documented margin.
void expectPathClear(const GridGraph& g, Vec2 from, const std::vector<Vec2>& wp,
                     const std::vector<WallRect>& walls = {}, float clearance = 0,
                     bool startInWall = false) {
    const float margin = clearance - g.nodeSize() * 0.7072f;
    Vec2 a = from;
    for (std::size_t i = 0; i < wp.size(); ++i) {
        const Vec2 b = wp[i];
        const bool check = !(i == 0 && startInWall);
        const int steps =
            std::max(1, static_cast<int>(Vec2::distance(a, b) / (g.nodeSize() * 0.02f)));
        for (int s = 0; s <= steps && check; ++s) {
            const Vec2 p = a + (b - a) * (static_cast<float>(s) / steps);
            const float h = g.nodeSize() * 1e-3f;
            for (Vec2 o : {Vec2{-h, -h}, Vec2{h, -h}, Vec2{-h, h}, Vec2{h, h}})
                ASSERT_TRUE(g.walkable(g.nodeAt(p + o)))
                    << "segment " << i << " at " << p.x << "," << p.y;
            for (const WallRect& w : walls) {
                const float dx = std::max({w.min.x - p.x, 0.0f, p.x - w.max.x});
                const float dy = std::max({w.min.y - p.y, 0.0f, p.y - w.max.y});
                ASSERT_GE(std::sqrt(dx * dx + dy * dy), margin)
                    << "segment " << i << " scrapes a wall";
            }
        }
        a = b;
    }
}

double polylineLength(Vec2 from, const std::vector<Vec2>& wp) {
    double len = 0;
    for (Vec2 p : wp) len += Vec2::distance(from, p), from = p;
    return len;
}

// Every waypoint but the last is a node centre, so agents on one route name the same points.
void expectNodeCentres(const GridGraph& g, const std::vector<Vec2>& wp) {
    for (std::size_t i = 0; i + 1 < wp.size(); ++i)
        EXPECT_EQ(g.nodeCenter(g.nodeAt(wp[i])), wp[i]) << i;
}

// A house of two rooms and a corridor: outer walls, a wall with a 1-unit doorway, a table.
struct House {
    std::vector<WallRect> walls = {
        {{-8, -6}, {8, -5.5f}},
        {{-8, 5.5f}, {8, 6}},
        {{-8, -6}, {-7.5f, 6}},
        {{7.5f, -6}, {8, 6}},
        {{-0.25f, -6}, {0.25f, -0.5f}},
        {{-0.25f, 0.5f}, {0.25f, 6}},  // doorway y in (-0.5, 0.5)
        {{3, -2}, {5, 2}},             // table
    };
    static constexpr float kClearance = 0.35f;
    GridGraph graph = GridGraph::fromWalls({-8, -6}, 0.25f, 64, 48, walls, kClearance);
};

TEST(Pathfinder, PathsAroundWallsAreClearAndNoLongerThanTheGridPath) {
    const House house;
    const GridGraph& g = house.graph;
    Pathfinder pf;
    std::vector<Vec2> wp;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> rx(-7.4f, 7.4f), ry(-5.4f, 5.4f);
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec2 from{rx(rng), ry(rng)}, to{rx(rng), ry(rng)};
        if (!g.walkable(g.nodeAt(from)) || !g.walkable(g.nodeAt(to))) continue;
        SCOPED_TRACE(testing::Message()
                     << from.x << "," << from.y << " -> " << to.x << "," << to.y);
        ASSERT_EQ(pf.findPath(g, from, to, wp), PathError::None);
        ++found;
        ASSERT_FALSE(wp.empty());
        EXPECT_EQ(wp.back(), to);
        expectNodeCentres(g, wp);
        expectPathClear(g, from, wp, house.walls, House::kClearance);
        // Pulling strings only shortens; the ends may add up to half a node diagonal each.
        EXPECT_LE(polylineLength(from, wp), pf.lastLength() * g.nodeSize() + g.nodeSize() * 1.5)
            << i;
    }
    EXPECT_GT(found, 200);
    // Through the doorway from room to room: the waypoints pass x = 0 inside the doorway.
    ASSERT_EQ(pf.findPath(g, {-4, 4}, {4, 4}, wp), PathError::None);
    expectPathClear(g, {-4, 4}, wp, house.walls, House::kClearance);
    bool viaDoor = false;
    Vec2 prev{-4, 4};
    for (Vec2 p : wp) {
        if ((prev.x < 0) != (p.x < 0)) {
            const float y = prev.y + (p.y - prev.y) * (0 - prev.x) / (p.x - prev.x);
            viaDoor = std::abs(y) < 0.5f;
        }
        prev = p;
    }
    EXPECT_TRUE(viaDoor);
}

TEST(Pathfinder, RandomClutterNeverLeadsThroughAWall) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> cells(40 * 30);
    std::bernoulli_distribution blocked(0.3);
    for (auto& c : cells) c = !blocked(rng);
    const GridGraph g = GridGraph::fromCells(40, 30, cells, {10, -20}, 0.5f);
    Pathfinder pf;
    PathSearch reference;
    std::vector<Vec2> wp;
    std::vector<NodeCoord> corners;
    std::uniform_real_distribution<float> rx(10.01f, 29.99f), ry(-19.99f, -5.01f);
    int found = 0, refused = 0;
    for (int i = 0; i < 600; ++i) {
        const Vec2 from{rx(rng), ry(rng)}, to{rx(rng), ry(rng)};
        if (!g.walkable(g.nodeAt(from)) || !g.walkable(g.nodeAt(to))) continue;
        const double optimal = reference.astar(g, g.nodeAt(from), g.nodeAt(to), corners);
        const PathError e = pf.findPath(g, from, to, wp);
        if (optimal < 0) {
            EXPECT_EQ(e, PathError::Unreachable);
            EXPECT_TRUE(wp.empty());
            ++refused;
            continue;
        }
        ASSERT_EQ(e, PathError::None);
        ++found;
        EXPECT_NEAR(pf.lastLength(), optimal, 1e-9);
        EXPECT_EQ(wp.back(), to);
        expectNodeCentres(g, wp);
        expectPathClear(g, from, wp);
        if (HasFailure()) return;
    }
    EXPECT_GT(found, 50);
    EXPECT_GT(refused, 10);
}

TEST(Pathfinder, ReportsErrorsForUnusableEnds) {
    // Two rooms with no door; a solid block in the middle of the left one.
    std::vector<WallRect> walls = {{{-0.5f, -10}, {0.5f, 10}}, {{-6, -1}, {-4, 1}}};
    const GridGraph g = GridGraph::fromWalls({-10, -5}, 0.5f, 40, 20, walls, 0.3f);
    Pathfinder pf;
    std::vector<Vec2> wp{{1, 1}};
    struct Case {
        Vec2 from, to;
        PathError error;
    };
    const Case cases[] = {
        {{-8, 0}, {8, 0}, PathError::Unreachable},    // the other room
        {{-5, 0}, {-8, 3}, PathError::StartBlocked},  // deep inside the block, past the reach
        {{-8, 3}, {-5, 0}, PathError::GoalBlocked},
        {{-8, 3}, {50, 50}, PathError::GoalBlocked},       // far off the grid
        {{-8, 3}, {0.9f, 0.25f}, PathError::Unreachable},  // in the wall's clearance, moved right
        {{NAN, 0}, {-8, 3}, PathError::StartBlocked},
        {{-8, 3}, {0, INFINITY}, PathError::GoalBlocked},
    };
    for (const Case& c : cases) {
        PathfinderOptions o;
        o.snapRadiusNodes = 1;
        Pathfinder strict(o);
        EXPECT_EQ(strict.findPath(g, c.from, c.to, wp), c.error) << c.from.x << "," << c.from.y;
        EXPECT_TRUE(wp.empty());
        EXPECT_STRNE(pathErrorText(c.error), "");
    }
    EXPECT_EQ(pf.findPath(GridGraph{}, {0, 0}, {1, 1}, wp), PathError::NoGraph);
}

TEST(Pathfinder, EndsInsideAWallMoveToTheNearestWalkableNode) {
    const House house;
    const GridGraph& g = house.graph;
    Pathfinder pf;
    std::vector<Vec2> wp;
    // Start inside the table, goal inside the dividing wall.
    const Vec2 from{3.1f, 0}, to{-0.1f, 3};
    ASSERT_FALSE(g.walkable(g.nodeAt(from)));
    ASSERT_FALSE(g.walkable(g.nodeAt(to)));
    ASSERT_EQ(pf.findPath(g, from, to, wp), PathError::None);
    ASSERT_GE(wp.size(), 2u);
    // First the node the start was moved to, beside the table; last the goal's nearest node.
    EXPECT_EQ(wp.front(), g.nodeCenter(*g.nearestWalkable(from, 2)));
    EXPECT_LT(Vec2::distance(wp.front(), from), 0.6f);
    EXPECT_EQ(wp.back(), g.nodeCenter(*g.nearestWalkable(to, 2)));
    EXPECT_LT(Vec2::distance(wp.back(), to), 0.9f);
    expectPathClear(g, from, wp, house.walls, House::kClearance, true);

    // A goal pressed into a wall between two closed rooms goes to the start's side of it, even
    // though the node just across is nearer.
    const std::vector<WallRect> split = {{{-0.5f, -10}, {0.5f, 10}}};
    const GridGraph rooms = GridGraph::fromWalls({-10, -5}, 0.5f, 40, 20, split, 0.3f);
    const Vec2 pressed{-0.1f, 1.1f};
    ASSERT_LT(rooms.nodeCenter(*rooms.nearestWalkable(pressed, 4)).x, 0);
    ASSERT_EQ(pf.findPath(rooms, {6, 1}, pressed, wp), PathError::None);
    EXPECT_GT(wp.back().x, 0);
    EXPECT_EQ(pf.findPath(rooms, {-6, 1}, pressed, wp), PathError::None);
    EXPECT_LT(wp.back().x, 0);

    // The same node for start and goal: straight to the goal.
    ASSERT_EQ(pf.findPath(g, {-4.01f, 4.01f}, {-4.2f, 4.2f}, wp), PathError::None);
    ASSERT_EQ(wp.size(), 1u);
    EXPECT_EQ(wp[0], (Vec2{-4.2f, 4.2f}));
}

TEST(Pathfinder, SharedGoalFieldFollowsTheGoalAndTheGraph) {
    const House house;
    PathfinderOptions o;
    o.fieldAfterRequests = 3;
    Pathfinder pf(o);
    PathSearch reference;
    std::vector<Vec2> wp;
    std::vector<NodeCoord> corners;
    auto optimal = [&](const GridGraph& g, Vec2 a, Vec2 b) {
        return reference.astar(g, g.nodeAt(a), g.nodeAt(b), corners);
    };

    const Vec2 starts[] = {{-6, -4}, {-6, 4}, {6, 4}, {6, -4}, {-2, 0}, {2, -3}};
    Vec2 goal{-3, 0};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(pf.findPath(house.graph, starts[i], goal, wp), PathError::None);
        EXPECT_EQ(pf.lastMethod(), i < 2 ? PathMethod::JumpPoint : PathMethod::GoalField) << i;
        EXPECT_NEAR(pf.lastLength(), optimal(house.graph, starts[i], goal), 1e-9);
    }
    EXPECT_EQ(pf.fieldBuilds(), 1u);
    // Another point on the same goal node reuses the field.
    const Vec2 nudged = goal + Vec2(0.1f, 0.1f);
    ASSERT_EQ(pf.findPath(house.graph, starts[0], nudged, wp), PathError::None);
    EXPECT_EQ(pf.lastMethod(), PathMethod::GoalField);
    EXPECT_EQ(wp.back(), nudged);

    // The goal moves to the other room: the old field must not answer.
    goal = {5, 4};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(pf.findPath(house.graph, starts[i], goal, wp), PathError::None);
        EXPECT_EQ(wp.back(), goal);
        EXPECT_NEAR(pf.lastLength(), optimal(house.graph, starts[i], goal), 1e-9) << i;
    }
    EXPECT_EQ(pf.fieldBuilds(), 2u);

    // A new graph (the doorway closed off by a crate) with the same goal: rebuilt, not reused.
    std::vector<WallRect> walls = house.walls;
    walls.push_back({{-0.5f, -0.5f}, {0.5f, 0.5f}});
    const GridGraph closed =
        GridGraph::fromWalls({-8, -6}, 0.25f, 64, 48, walls, House::kClearance);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pf.findPath(closed, starts[2], goal, wp), PathError::None);
    EXPECT_EQ(pf.lastMethod(), PathMethod::GoalField);
    EXPECT_EQ(pf.fieldBuilds(), 3u);
    EXPECT_EQ(pf.findPath(closed, starts[0], goal, wp), PathError::Unreachable);
}

}  // namespace
}  // namespace lapida
