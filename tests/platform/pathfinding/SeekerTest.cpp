// The seeker component: paths reach a live agent, never a disabled or destroyed one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/Seeker.h"

namespace lapida {
namespace {

// Results wait in the service until a test calls deliverCompleted(), so each test can disable,
// destroy or reset something while a request is still pending.
class SeekerTest : public ::testing::Test {
  protected:
    SeekerTest() {
        PathService::Options opt;
        opt.mode = PathService::Mode::Deterministic;
        // The pillar covers x -1 to 1 and y -4 to 2, so it cuts the straight line at y = 0 from
        // (-4, 0) to (4, 0). The grid spans -6 to 6 (48 nodes of 0.25), which leaves a way round
        // above it.
        const std::vector<WallRect> walls = {{{-1, -4}, {1, 2}}};  // a pillar to walk round
        service = std::make_unique<PathService>(
            std::make_shared<GridGraph>(GridGraph::fromWalls({-6, -6}, 0.25f, 48, 48, walls, 0.3f)),
            opt);
        Log::setConsoleEnabled(false);
    }
    ~SeekerTest() override { Log::setConsoleEnabled(true); }

    // Members are destroyed in reverse order: the service goes before the engine, so seekers still
    // alive at teardown briefly outlast it.
    Engine engine{1};
    std::unique_ptr<PathService> service;
    std::vector<std::string> got;
};

TEST_F(SeekerTest, DeliversToLiveAgentsAndCancelsOnDisableAndDestroy) {
    GameObject& a = engine.createObject("ZombieA");
    GameObject& b = engine.createObject("ZombieB");
    Seeker& sa = a.addComponent<Seeker>(*service);
    Seeker& sb = b.addComponent<Seeker>(*service);
    EXPECT_TRUE(sa.isDone());

    ASSERT_TRUE(sa.startPath({-4, 0}, {4, 0}, [&](PathResult&& r) {
        got.push_back(r.ok() ? "a" : r.error);
        EXPECT_GT(r.waypoints.size(), 1u);  // round the pillar, not through it
    }));
    EXPECT_FALSE(sa.isDone());
    service->deliverCompleted();
    EXPECT_TRUE(sa.isDone());

    sa.startPath({-4, 0}, {4, 0}, [&](PathResult&&) { got.push_back("a-disabled"); });
    sb.startPath({-4, 0}, {4, 0}, [&](PathResult&&) { got.push_back("b-destroyed"); });
    // Disabling cancels at once: the seeker is done before any delivery, and its callback never
    // runs.
    a.setActive(false);
    EXPECT_TRUE(sa.isDone());
    engine.destroy(&b);
    // This frame has to run before the delivery, or b would still be alive when its result
    // arrives.
    engine.runFrame(1.0f / 60);  // the destroy happens at the end of the frame
    service->deliverCompleted();

    // Reactivated, the same seeker asks again.
    a.setActive(true);
    sa.startPath({-4, 0}, {4, 0}, [&](PathResult&&) { got.push_back("a-again"); });
    service->deliverCompleted();
    // The exact list also proves that neither cancelled callback ran.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "a-again"}));
}

TEST_F(SeekerTest, AnExceptionInACallbackIsLoggedAndDeliveryGoesOn) {
    Seeker& s = engine.createObject("Zombie").addComponent<Seeker>(*service);
    int exceptions = 0;
    const int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Exception && m.find("Zombie") != std::string::npos) ++exceptions;
    });
    s.startPath({-4, 0}, {4, 0}, [](PathResult&&) { throw std::runtime_error("broken follower"); });
    // A second request on the same seeker does not replace the first: both callbacks run, in
    // order, in one delivery.
    s.startPath({-4, 0}, {4, 0}, [&](PathResult&&) { got.push_back("next"); });
    service->deliverCompleted();
    // The listener captures a local by reference, so it must be gone before the test returns.
    Log::removeListener(id);
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"next"}));
    Log::resetCounts();
}

TEST_F(SeekerTest, OutlivesItsService) {
    Seeker& s = engine.createObject("Zombie").addComponent<Seeker>(*service);
    s.startPath({-4, 0}, {4, 0}, [&](PathResult&&) { got.push_back("never"); });
    // The request is still pending here; it ends without its callback, and later requests are
    // refused with false.
    service.reset();  // the map's service goes away first
    EXPECT_TRUE(s.isDone());
    EXPECT_FALSE(s.startPath({-4, 0}, {4, 0}, [](PathResult&&) {}));
    EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace lapida
