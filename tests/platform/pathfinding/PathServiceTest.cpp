// The service as agents use it: callbacks in request order on the delivering thread, the same
// answers from the worker and from deterministic mode, done flags and cancellation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pathfinding/PathService.h"

namespace lapida {
namespace {

std::shared_ptr<const GridGraph> houseGraph() {
    const std::vector<WallRect> walls = {
        {{-8, -6}, {8, -5.5f}},
        {{-8, 5.5f}, {8, 6}},
        {{-8, -6}, {-7.5f, 6}},
        {{7.5f, -6}, {8, 6}},
        {{-0.25f, -6}, {0.25f, -0.5f}},
        {{-0.25f, 0.5f}, {0.25f, 6}},
        {{3, -2}, {5, 2}},  // a table
        {{-5, 2}, {-4.75f, 5.5f}},
        {{-5, 2}, {-2, 2.25f}},
        {{-2.25f, 2}, {-2, 5.5f}},  // a closed closet
    };
    return std::make_shared<GridGraph>(GridGraph::fromWalls({-8, -6}, 0.25f, 64, 48, walls, 0.35f));
}

struct Delivery {
    int requester;
    int index;
    PathResult result;
};

// A mixed stream from three agents: each frame five requests to a shared goal and a one-off, some
// ends in walls or in the closed closet, and agent 2 cancelling now and then. Whether the shared
// goal gets its field depends on counting the cancelled requests too.
std::vector<Delivery> runScript(PathService::Mode mode) {
    PathService::Options opt;
    opt.mode = mode;
    opt.pathfinder.fieldAfterRequests = 5;  // reached on a frame's last request to its goal
    PathService service(houseGraph(), opt);
    PathService::RequesterId ids[3] = {service.addRequester(), service.addRequester(),
                                       service.addRequester()};
    std::vector<Delivery> got;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> rx(-7.6f, 7.6f), ry(-5.6f, 5.6f);
    Vec2 goal{2, 3};
    int index = 0;
    for (int frame = 0; frame < 40; ++frame) {
        goal = {rx(rng), ry(rng)};
        for (int k = 0; k < 6; ++k) {
            const int who = k % 3;
            const Vec2 to = k == 5 ? Vec2{rx(rng), ry(rng)} : goal;
            const int i = index++;
            service.request(ids[who], {rx(rng), ry(rng)}, to, [&got, who, i](PathResult&& r) {
                got.push_back({who, i, std::move(r)});
            });
        }
        // What a cancel reaches is what is outstanding, so before a cancelling frame the worker
        // catches up; other frames deliver whatever happens to be computed.
        // Cancelled after the worker computed them, or (likely) before it got to them.
        const bool worker = mode == PathService::Mode::Worker;
        if (worker && frame % 6 == 1) service.waitUntilComputed();
        if (frame % 3 == 1) service.cancel(ids[2]);
        if (worker && frame % 3 == 0) service.waitUntilComputed();
        service.deliverCompleted();
    }
    while (service.outstanding() > 0) {
        service.waitUntilComputed();
        service.deliverCompleted();
    }
    return got;
}

TEST(PathService, WorkerAndDeterministicModesDeliverTheSamePathsInOrder) {
    const std::vector<Delivery> det = runScript(PathService::Mode::Deterministic);
    const std::vector<Delivery> work = runScript(PathService::Mode::Worker);
    ASSERT_EQ(det.size(), work.size());
    int errors = 0, cancelledAway = 240 - static_cast<int>(det.size());
    for (std::size_t i = 0; i < det.size(); ++i) {
        EXPECT_EQ(det[i].index, work[i].index);
        EXPECT_EQ(det[i].result.error, work[i].result.error) << i;
        EXPECT_EQ(det[i].result.waypoints, work[i].result.waypoints) << i;
        if (i > 0) {
            EXPECT_LT(det[i - 1].index, det[i].index);  // request order
        }
        errors += !det[i].result.ok();
        EXPECT_EQ(det[i].result.ok(), !det[i].result.waypoints.empty());
    }
    EXPECT_GT(errors, 0);         // the stream does reach the failure paths
    EXPECT_GT(cancelledAway, 0);  // and cancels some
}

TEST(PathService, DoneFlagsCancellationAndRequestsFromCallbacks) {
    PathService::Options opt;
    opt.mode = PathService::Mode::Deterministic;
    PathService service(houseGraph(), opt);
    const auto a = service.addRequester();
    const auto b = service.addRequester();
    EXPECT_TRUE(service.isDone(a));  // nothing asked yet

    std::vector<std::string> log;
    bool doneInside = false;
    ASSERT_TRUE(service.request(a, {-6, -4}, {6, 4}, [&](PathResult&& r) {
        log.push_back("a1");
        doneInside = service.isDone(a);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.waypoints.back(), (Vec2{6, 4}));
        // Asked during delivery: answered on the next call, not this one.
        service.request(a, {6, 4}, {-6, -4}, [&](PathResult&&) { log.push_back("a2"); });
    }));
    service.request(b, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("b1"); });
    service.request(b, {-6, -4}, {-3.5f, 4}, [&](PathResult&& r) {  // inside the closed closet
        log.push_back("b2:" + r.error);
        EXPECT_TRUE(r.waypoints.empty());
    });
    EXPECT_FALSE(service.isDone(a));
    EXPECT_EQ(service.deliverCompleted(), 3u);
    EXPECT_TRUE(doneInside);
    EXPECT_FALSE(service.isDone(a));  // a2 is outstanding
    EXPECT_TRUE(service.isDone(b));
    EXPECT_EQ(service.deliverCompleted(), 1u);
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "a1", "b1", "b2:" + std::string(pathErrorText(PathError::Unreachable)), "a2"}));

    // Cancel: done at once, the callback never runs, later requests still work.
    log.clear();
    service.request(a, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("cancelled"); });
    service.cancel(a);
    EXPECT_TRUE(service.isDone(a));
    service.request(a, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("after"); });
    // A requester removed by an earlier callback in the same delivery loses its answer.
    service.request(b, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("b"); });
    service.request(b, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("b-late"); });
    service.request(a, {-6, -4}, {6, 4}, [&](PathResult&&) { service.removeRequester(b); });
    service.request(b, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("b-removed"); });
    service.deliverCompleted();
    EXPECT_EQ(log, (std::vector<std::string>{"after", "b", "b-late"}));
    EXPECT_FALSE(service.request(b, {0, 0}, {1, 1}, [](PathResult&&) {}));  // retired id
    EXPECT_EQ(service.outstanding(), 0u);
}

TEST(PathService, HandlesCancelOnDestructionAndOutliveTheService) {
    std::vector<std::string> log;
    PathRequester survivor;
    {
        PathService::Options opt;
        opt.mode = PathService::Mode::Worker;
        PathService service(houseGraph(), opt);
        {
            PathRequester gone(service);
            gone.request({-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("gone"); });
            EXPECT_FALSE(gone.isDone());
        }  // destroyed before delivery
        PathRequester kept(service);
        kept.request({-6, -4}, {6, 4},
                     [&](PathResult&& r) { log.push_back(r.ok() ? "kept" : r.error); });
        PathRequester moved = std::move(kept);
        EXPECT_FALSE(kept.valid());
        EXPECT_TRUE(moved.valid());
        service.waitUntilComputed();
        service.deliverCompleted();
        EXPECT_TRUE(moved.isDone());
        survivor = PathRequester(service);
        survivor.request({-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("never"); });
    }  // the service goes first; its undelivered callback is dropped
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(survivor.valid());
    EXPECT_TRUE(survivor.isDone());

    // A callback that ends the service (a scene unloading) stops the delivery there.
    PathService::Options opt;
    opt.mode = PathService::Mode::Deterministic;
    auto owned = std::make_unique<PathService>(houseGraph(), opt);
    const auto id = owned->addRequester();
    owned->request(id, {-6, -4}, {6, 4}, [&](PathResult&&) { owned.reset(); });
    owned->request(id, {-6, -4}, {6, 4}, [&](PathResult&&) { log.push_back("after the end"); });
    owned->deliverCompleted();
    EXPECT_FALSE(owned);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(survivor.isDone());
    EXPECT_FALSE(survivor.request({0, 0}, {1, 1}, [](PathResult&&) {}));
}

TEST(PathService, QueuedRequestsKeepTheGraphTheyWereMadeWith) {
    PathService::Options opt;
    opt.mode = PathService::Mode::Deterministic;
    PathService service(nullptr, opt);
    const auto id = service.addRequester();
    std::vector<PathResult> got;
    auto keep = [&](PathResult&& r) { got.push_back(std::move(r)); };
    service.request(id, {-6, -4}, {6, 4}, keep);  // no graph yet
    service.setGraph(houseGraph());
    service.request(id, {-6, -4}, {6, 4}, keep);
    service.setGraph(nullptr);
    service.deliverCompleted();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].error, pathErrorText(PathError::NoGraph));
    EXPECT_TRUE(got[1].ok());
}

}  // namespace
}  // namespace lapida
