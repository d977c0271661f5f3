// Path queries per second: random reachable starts to one goal that moves every few queries,
// one thread. Also the pieces (raw searches, goal field) and the service on top.
//
// Add a map with one line in mapList() below; wall maps take their rectangles directly.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "baseline/TodayGoalField.h"
#include "platform/maps/MapData.h"
#include "platform/maps/MapLoader.h"
#include "platform/pathfinding/GoalField.h"
#include "platform/pathfinding/JumpTable.h"
#include "platform/pathfinding/MovingAi.h"
#include "platform/pathfinding/PathService.h"
#include "platform/pathfinding/Pathfinder.h"

// Counts heap allocations so the steady-state claim is measured, not assumed.
namespace {
std::atomic<long long> gAllocations{0};
}
// Replacing the global pair: malloc and free are the matching allocator here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace lapida {
namespace {

const std::string kShared = LAPIDA_SHARED_DIR;

GridGraph wallMap(Vec2 origin, float nodeSize, int width, int height, float clearance,
                  std::vector<WallRect> walls) {
    return GridGraph::fromWalls(origin, nodeSize, width, height, walls, clearance);
}

// A small house built from wall rectangles: outer walls, three rooms, doorways, furniture.
// 24 x 20 units at 0.25 per node, clearance 0.45 (agent radius 0.3 plus margin).
GridGraph roomsFixture() {
    return wallMap({-12, -10}, 0.25f, 96, 80, 0.45f,
                   {{{-12, -10}, {12, -9.5f}},
                    {{-12, 9.5f}, {12, 10}},
                    {{-12, -10}, {-11.5f, 10}},
                    {{11.5f, -10}, {12, 10}},  // outer walls
                    {{-2, -10}, {-1.5f, -2}},
                    {{-2, 0}, {-1.5f, 10}},  // west rooms, door at y -2..0
                    {{-12, 2}, {-6, 2.5f}},
                    {{-4, 2}, {-2, 2.5f}},  // door at x -6..-4
                    {{4, -10}, {4.5f, 3}},
                    {{4, 5}, {4.5f, 10}},  // east room, door y 3..5
                    {{-9, -6}, {-7, -4}},
                    {{-10, 5}, {-8, 8}},
                    {{0, -5}, {2.5f, -3.5f}},
                    {{7, -7}, {9, -6}},
                    {{7, 6}, {10, 7}},
                    {{0.5f, 6}, {2, 7.5f}}});  // furniture
}

struct BenchMap {
    const char* name;
    std::function<GridGraph()> make;
};

const std::vector<BenchMap>& mapList() {
    static const std::vector<BenchMap> maps = {
        {"arena2", [] { return loadMovingAiMap(kShared + "/bench-data/movingai/arena2.map"); }},
        {"rooms", roomsFixture},
        {"Mapa1", [] { return *buildGridGraph(loadTiledMap(mapFile("Mapa1"))); }},
        {"Mapa2", [] { return *buildGridGraph(loadTiledMap(mapFile("Mapa2"))); }},
        {"Mapa3", [] { return *buildGridGraph(loadTiledMap(mapFile("Mapa3"))); }},
    };
    return maps;
}

// A fixed list of queries: starts anywhere in the goal's region, the goal taking a short step
// (a character walking) every `perGoal` queries. Positions are jittered inside their nodes.
struct Workload {
    GridGraph graph;
    std::vector<Vec2> from, to;
};

Workload makeWorkload(const BenchMap& map, int perGoal, bool goalJumps) {
    Workload w{map.make(), {}, {}};
    const GridGraph& g = w.graph;
    int best = -1, bestSize = 0;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x) {
            const int r = g.region({x, y});
            if (r >= 0 && g.regionSize(r) > bestSize) best = r, bestSize = g.regionSize(r);
        }
    std::vector<NodeCoord> nodes;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (g.region({x, y}) == best) nodes.push_back({x, y});
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
    std::uniform_real_distribution<float> jitter(0.05f, 0.95f);
    auto place = [&](NodeCoord n) {
        return Vec2{g.origin().x + (n.x + jitter(rng)) * g.nodeSize(),
                    g.origin().y + (n.y + jitter(rng)) * g.nodeSize()};
    };
    NodeCoord goal = nodes[pick(rng)];
    constexpr int kQueries = 8192;
    for (int i = 0; i < kQueries; ++i) {
        if (i % perGoal == 0 && i > 0) {
            if (goalJumps) {
                goal = nodes[pick(rng)];
            } else {
                std::uniform_int_distribution<int> step(-3, 3);
                for (;;) {
                    const NodeCoord n{goal.x + step(rng), goal.y + step(rng)};
                    if (!(n == goal) && g.region(n) == best) {
                        goal = n;
                        break;
                    }
                }
            }
        }
        w.from.push_back(place(nodes[pick(rng)]));
        w.to.push_back(place(goal));
    }
    return w;
}

void reportAllocations(benchmark::State& state, long long before) {
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/query"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

// The whole request as the service's worker runs it: ends, search or field, string pulling.
void pathQueries(benchmark::State& state, const BenchMap* map, int perGoal, bool goalJumps,
                 int fieldAfter) {
    const Workload w = makeWorkload(*map, perGoal, goalJumps);
    PathfinderOptions opt;
    opt.fieldAfterRequests = fieldAfter;
    Pathfinder pf(opt);
    std::vector<Vec2> out;
    out.reserve(256);
    std::size_t i = 0;
    for (std::size_t k = 0; k < w.from.size(); ++k)
        pf.findPath(w.graph, w.from[k], w.to[k], out);  // warm
    const long long before = gAllocations.load();
    for (auto _ : state) {
        const PathError e = pf.findPath(w.graph, w.from[i], w.to[i], out);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(out.data());
        if (++i == w.from.size()) i = 0;
    }
    reportAllocations(state, before);
    state.counters["fieldBuilds"] = static_cast<double>(pf.fieldBuilds());
}

void rawJumpPoint(benchmark::State& state, const BenchMap* map) {
    const Workload w = makeWorkload(*map, 1, true);
    PathSearch search;
    std::vector<NodeCoord> corners;
    corners.reserve(256);
    std::size_t i = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            search.jumpPoint(w.graph, w.graph.nodeAt(w.from[i]), w.graph.nodeAt(w.to[i]), corners));
        if (++i == w.from.size()) i = 0;
    }
    reportAllocations(state, before);
}

// Today's search (scanning jump points) against the new one on the same queries: each iteration
// runs the whole list (8192 random pairs) through the new search, then through the baseline, so
// both see the same machine and each its own warm cache: speedup = baseline time / new time.
// Built once per map: the table takes a while, and google benchmark calls a function more than
// once while it settles the iteration count.
struct PairWorkload {
    Workload w;
    double precomputeSeconds = 0;
};
const PairWorkload& pairWorkload(const BenchMap* map) {
    static std::map<const BenchMap*, std::unique_ptr<PairWorkload>> cache;
    auto& slot = cache[map];
    if (!slot) {
        slot = std::make_unique<PairWorkload>(PairWorkload{makeWorkload(*map, 1, true), 0});
        slot->precomputeSeconds = slot->w.graph.jumpTable().buildSeconds();
    }
    return *slot;
}

void singlePair(benchmark::State& state, const BenchMap* map) {
    const PairWorkload& pw = pairWorkload(map);
    const Workload& w = pw.w;
    const JumpTable& table = w.graph.jumpTable();
    const double precompute = pw.precomputeSeconds;
    std::vector<NodeCoord> starts, goals;
    for (std::size_t k = 0; k < w.from.size(); ++k) {
        starts.push_back(w.graph.nodeAt(w.from[k]));
        goals.push_back(w.graph.nodeAt(w.to[k]));
    }
    PathSearch baseline, search;
    std::vector<NodeCoord> corners;
    corners.reserve(256);
    const std::size_t count = starts.size();
    double newTime = 0, baseTime = 0, check = 0, newWork = 0, baseWork = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            check += search.jumpPointPlus(w.graph, starts[i], goals[i], corners);
            newWork += static_cast<double>(search.lastWork());
        }
        const auto m = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            check -= baseline.jumpPoint(w.graph, starts[i], goals[i], corners);
            baseWork += static_cast<double>(baseline.lastWork());
        }
        const auto e = Clock::now();
        const double dn = std::chrono::duration<double>(m - a).count();
        newTime += dn;
        baseTime += std::chrono::duration<double>(e - m).count();
        state.SetIterationTime(dn);
    }
    if (std::abs(check) > 1e-6) state.SkipWithError("the two searches disagree on a length");
    const double queries = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.counters["speedup"] = newTime > 0 ? baseTime / newTime : 0;
    state.counters["newNsPerQuery"] = queries > 0 ? newTime * 1e9 / queries : 0;
    state.counters["baselineNsPerQuery"] = queries > 0 ? baseTime * 1e9 / queries : 0;
    state.counters["workRatio"] = newWork > 0 ? baseWork / newWork : 0;
    state.counters["nodesPerQuery"] = queries > 0 ? newWork / queries : 0;
    state.counters["precomputeMs"] = precompute * 1e3;
    state.counters["tableKB"] = static_cast<double>(table.bytes()) / 1024.0;
}

// The goal of a horde chasing the character: from `goal`, a step to a neighbouring node of its
// region each round.
std::vector<NodeCoord> walkingGoal(const GridGraph& g, NodeCoord goal, int rounds,
                                   std::mt19937& rng) {
    const int region = g.region(goal);
    std::vector<NodeCoord> goals;
    for (int r = 0; r < rounds; ++r) {
        goals.push_back(goal);
        std::uniform_int_distribution<int> step(-1, 1);
        for (;;) {
            const NodeCoord n{goal.x + step(rng), goal.y + step(rng)};
            if (!(n == goal) && g.region(n) == region) {
                goal = n;
                break;
            }
        }
    }
    return goals;
}

// The sides a shared-goal pair compares: a field made for each round's goal, then traced.
struct GrownField {  // as the game uses it: grown out to the agents that ask
    GoalField field;
    void build(const GridGraph& g, NodeCoord goal) { field.build(g, goal); }
    double trace(const GridGraph& g, NodeCoord s, std::vector<NodeCoord>& c) {
        return field.trace(g, s, c);
    }
    double work() const { return static_cast<double>(field.lastWork()); }
};
struct WholeField : GrownField {  // settled whole before any agent asks
    void build(const GridGraph& g, NodeCoord goal) {
        field.build(g, goal);
        field.finish(g);
    }
};
struct TodayField {
    baseline::TodayGoalField field;
    void build(const GridGraph& g, NodeCoord goal) { field.build(g, goal); }
    double trace(const GridGraph& g, NodeCoord s, std::vector<NodeCoord>& c) {
        return field.trace(g, s, c);
    }
    double work() const { return 0; }
};

struct FieldTimes {
    double newSeconds = 0, referenceSeconds = 0;
    double newWork = 0, referenceWork = 0;  // summed over all rounds
};

// Every round, each side makes its field for the round's goal and traces every agent from it;
// the new side runs all the rounds, then the reference, so both see the same machine and each
// its own warm cache. The corners must agree exactly for every agent (same tie-breaks), checked
// once on the last round. Sets speedup = reference time / new time, and the time per round of
// each side (the reference's counter named `referenceCounter`).
template <class New, class Reference>
FieldTimes compareFields(benchmark::State& state, const GridGraph& g,
                         const std::vector<NodeCoord>& agents, const std::vector<NodeCoord>& goals,
                         const char* referenceCounter) {
    New fresh;
    Reference reference;
    std::vector<NodeCoord> corners, referenceCorners;
    corners.reserve(256);
    referenceCorners.reserve(256);
    using Clock = std::chrono::steady_clock;
    FieldTimes t;
    bool same = true;
    for (auto _ : state) {
        const auto a = Clock::now();
        double sum = 0;
        for (const NodeCoord goalNode : goals) {
            fresh.build(g, goalNode);
            for (const NodeCoord s : agents) sum += fresh.trace(g, s, corners);
            t.newWork += fresh.work();
        }
        const auto m = Clock::now();
        for (const NodeCoord goalNode : goals) {
            reference.build(g, goalNode);
            for (const NodeCoord s : agents) sum -= reference.trace(g, s, referenceCorners);
            t.referenceWork += reference.work();
        }
        const auto e = Clock::now();
        benchmark::DoNotOptimize(sum);
        const double dn = std::chrono::duration<double>(m - a).count();
        t.newSeconds += dn;
        t.referenceSeconds += std::chrono::duration<double>(e - m).count();
        state.SetIterationTime(dn);
        if (same) {
            for (const NodeCoord s : agents) {
                fresh.trace(g, s, corners);
                reference.trace(g, s, referenceCorners);
                same = same && corners == referenceCorners;
            }
            if (!same) state.SkipWithError("the two fields trace different corners");
        }
    }
    state.counters["speedup"] = t.newSeconds > 0 ? t.referenceSeconds / t.newSeconds : 0;
    const double rounds =
        static_cast<double>(state.iterations()) * static_cast<double>(goals.size());
    state.counters["newUsPerRound"] = rounds > 0 ? t.newSeconds * 1e6 / rounds : 0;
    state.counters[referenceCounter] = rounds > 0 ? t.referenceSeconds * 1e6 / rounds : 0;
    return t;
}

// 300 agents to one goal, as a horde chasing the character: the field for the goal, then every
// agent's path traced from it; the goal steps to a neighbouring node each round. Today's field
// (bench/baseline) against the current one, on the same rounds.
void sharedGoal(benchmark::State& state, const BenchMap* map) {
    const PairWorkload& pw = pairWorkload(map);
    const GridGraph& g = pw.w.graph;
    constexpr int kAgents = 300, kRounds = 32;
    std::vector<NodeCoord> agents;
    for (int i = 0; i < kAgents; ++i) agents.push_back(g.nodeAt(pw.w.from[i]));
    std::mt19937 rng(3);
    const std::vector<NodeCoord> goals = walkingGoal(g, g.nodeAt(pw.w.to[0]), kRounds, rng);
    for (NodeCoord& a : agents)
        if (g.region(a) != g.region(goals[0])) a = goals[0];
    compareFields<GrownField, TodayField>(state, g, agents, goals, "baselineUsPerRound");
}

// A horde around a character that walks: 300 agents within 8 m (32 nodes) of the goal, the goal
// stepping to a neighbouring node each round. The field grown only out to the agents that ask,
// against building it whole each round, on the same rounds. settledShare: the part of the whole
// field the horde needed.
void sharedGoalMoves(benchmark::State& state, const BenchMap* map) {
    const PairWorkload& pw = pairWorkload(map);
    const GridGraph& g = pw.w.graph;
    constexpr int kAgents = 300, kRounds = 32, kReach = 32;
    const NodeCoord goal = g.nodeAt(pw.w.to[0]);
    const int region = g.region(goal);
    std::vector<NodeCoord> near, agents;
    for (int y = goal.y - kReach; y <= goal.y + kReach; ++y)
        for (int x = goal.x - kReach; x <= goal.x + kReach; ++x)
            if (g.region({x, y}) == region) near.push_back({x, y});
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> pick(0, near.size() - 1);
    for (int i = 0; i < kAgents; ++i) agents.push_back(near[pick(rng)]);
    const std::vector<NodeCoord> goals = walkingGoal(g, goal, kRounds, rng);
    const FieldTimes t =
        compareFields<GrownField, WholeField>(state, g, agents, goals, "rebuildUsPerRound");
    state.counters["settledShare"] = t.referenceWork > 0 ? t.newWork / t.referenceWork : 0;
}

void rawAstar(benchmark::State& state, const BenchMap* map) {
    const Workload w = makeWorkload(*map, 1, true);
    PathSearch search;
    std::vector<NodeCoord> corners;
    corners.reserve(256);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            search.astar(w.graph, w.graph.nodeAt(w.from[i]), w.graph.nodeAt(w.to[i]), corners));
        if (++i == w.from.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void fieldBuild(benchmark::State& state, const BenchMap* map) {
    const Workload w = makeWorkload(*map, 1, true);
    GoalField field;
    std::size_t i = 0;
    for (auto _ : state) {
        field.build(w.graph, w.graph.nodeAt(w.to[i]));
        field.finish(w.graph);
        benchmark::ClobberMemory();
        if (++i == w.to.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The service in deterministic mode on this thread: request, then deliver, as a frame would.
void serviceQueries(benchmark::State& state, const BenchMap* map, int perGoal) {
    Workload w = makeWorkload(*map, perGoal, false);
    PathService::Options opt;
    opt.mode = PathService::Mode::Deterministic;
    PathService service(std::make_shared<GridGraph>(std::move(w.graph)), opt);
    const PathService::RequesterId who = service.addRequester();
    std::size_t i = 0, points = 0;
    auto done = [&points](PathResult&& r) { points += r.waypoints.size(); };
    constexpr int kBatch = 32;  // requests per simulated frame
    for (auto _ : state) {
        for (int b = 0; b < kBatch; ++b) {
            service.request(who, w.from[i], w.to[i], done);
            if (++i == w.from.size()) i = 0;
        }
        service.deliverCompleted();
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void registerAll() {
    for (const BenchMap& m : mapList()) {
        const std::string n = m.name;
        for (int perGoal : {4, 16, 64, 1024})
            benchmark::RegisterBenchmark(
                ("PathQuery/" + n + "/goalStepsEvery" + std::to_string(perGoal)).c_str(),
                pathQueries, &m, perGoal, false, 0);
        benchmark::RegisterBenchmark(("PathQuery/" + n + "/goalJumpsEvery4").c_str(), pathQueries,
                                     &m, 4, true, 0);
        benchmark::RegisterBenchmark(("PathQuery/" + n + "/jumpPointOnly").c_str(), pathQueries, &m,
                                     4, false, 1 << 30);
        benchmark::RegisterBenchmark(("PathQuery/" + n + "/fieldAlways/goalStepsEvery4").c_str(),
                                     pathQueries, &m, 4, false, 1);
        benchmark::RegisterBenchmark(("Raw/JumpPoint/" + n).c_str(), rawJumpPoint, &m);
        benchmark::RegisterBenchmark(("SinglePair/" + n).c_str(), singlePair, &m)->UseManualTime();
        benchmark::RegisterBenchmark(("SharedGoal/" + n + "/agents300").c_str(), sharedGoal, &m)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("SharedGoal/" + n + "/goalMovesOneCell/horde300near").c_str(),
                                     sharedGoalMoves, &m)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("Raw/Astar/" + n).c_str(), rawAstar, &m);
        benchmark::RegisterBenchmark(("Raw/GoalFieldBuild/" + n).c_str(), fieldBuild, &m);
        benchmark::RegisterBenchmark(("Service/deterministic/" + n + "/goalStepsEvery4").c_str(),
                                     serviceQueries, &m, 4);
    }
}

}  // namespace
}  // namespace lapida

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    lapida::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
