/*
 * Checks how zombies share waypoints through one registry, and how they turn. A claim is stored
 * under the point's x and y together with its holder; a claim of equal priority is refused, a
 * higher one replaces the holder, and a release empties the entry. The table beneath is also
 * compared with a std::map over a long random sequence, without any scene. The last two tests
 * cover RotateZombie: the angle for a direction and the limit on each turn.
 */
#include <map>

#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/PathFinfingPrio.h"
#include "enemies/RotateZombie.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class ClaimTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        reg = &engine.createObject("PathFinfingPrio").addComponent<PathFinfingPrio>();
    }
    // Links the registry by hand. A larger prio wins a contested point.
    GenericEnemy& enemy(int prio) {
        auto& e = engine.createObject("Z").addComponent<ComportamientoEsqueleto>();
        e.prioridad = prio;
        e.pathPrio = reg;
        return e;
    }
    PathFinfingPrio* reg = nullptr;
};

TEST_F(ClaimTest, EqualPriorityIsRefusedUntilTheHolderReleases) {
    auto& a = enemy(3);
    auto& b = enemy(3);
    a.reservarPunto({1, 1, 0});
    EXPECT_TRUE(a.tienePunto);
    b.reservarPunto({1, 1, 5});  // z is not part of the key
    EXPECT_FALSE(b.tienePunto);
    // A refused zombie is left without a waypoint, not just without the claim.
    EXPECT_FALSE(b.myWayPoint.has_value());
    a.soltarPunto();
    EXPECT_FALSE(a.tienePunto);
    b.reservarPunto({1, 1, 0});
    EXPECT_TRUE(b.tienePunto);
}

TEST_F(ClaimTest, HigherPriorityTakesOverAndEitherReleaseFreesThePoint) {
    auto& low = enemy(1);
    auto& high = enemy(7);
    auto& third = enemy(5);
    low.reservarPunto({2, 0, 0});
    high.reservarPunto({2, 0, 0});
    EXPECT_TRUE(high.tienePunto);
    EXPECT_TRUE(low.tienePunto) << "the former holder is not told";
    EXPECT_EQ(reg->priorizador.at({2, 0}), &high);
    low.soltarPunto();  // frees what the new holder claimed
    EXPECT_TRUE(reg->priorizador.empty());
    // Priority 5 would lose against the 7 of the former holder, so this success shows that the
    // entry is really free.
    third.reservarPunto({2, 0, 0});
    EXPECT_TRUE(third.tienePunto);
}

// The table against a plain map through many claims and releases: long probe runs, releases in
// the middle of them, growth, and -0 being the same waypoint as 0.
TEST(WaypointClaimsTable, AgreesWithAMapThroughClaimsAndReleases) {
    WaypointClaims t;
    std::map<std::pair<float, float>, GenericEnemy*> ref;
    // Made-up addresses that serve only as two distinct values to store and compare. They must
    // never be dereferenced.
    auto* const a = reinterpret_cast<GenericEnemy*>(0x10);
    auto* const b = reinterpret_cast<GenericEnemy*>(0x20);
    // A fixed seed repeats the same sequence in each run, so the step printed on a failure can be
    // reached again.
    unsigned seed = 7;
    // Yields 0 to 39. Unsigned overflow wraps by definition, and the shift drops the low bits,
    // which repeat quickly in this kind of generator.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 40; };
    for (int step = 0; step < 20000; ++step) {
        // Only 40 by 40 different keys, so 20000 steps keep hitting points that were set or erased
        // before.
        const PointKey k{static_cast<float>(next()) * 0.5f, static_cast<float>(next()) - 3.0f};
        // About a third of the steps erase, often a key that is not there, which must leave the
        // size unchanged.
        if (next() % 3 == 0) {
            t.erase(k);
            ref.erase({k.x, k.y});
        } else {
            t.set(k, step % 2 ? a : b);
            ref[{k.x, k.y}] = step % 2 ? a : b;
        }
        ASSERT_EQ(t.size(), ref.size()) << step;
    }
    // Walks over every key the loop above can produce, so absent points are checked as well as
    // present ones.
    for (float x = 0; x < 20; x += 0.5f)
        for (float y = -3; y < 37; ++y) {
            auto it = ref.find({x, y});
            GenericEnemy** got = t.find({x, y});
            ASSERT_EQ(got != nullptr, it != ref.end()) << x << "," << y;
            if (got) {
                EXPECT_EQ(*got, it->second);
            }
        }
    t.set({0.0f, 5.0f}, a);
    // 0 and -0 compare equal but differ in their bits, so a hash taken from the raw bits would
    // miss this entry.
    ASSERT_NE(t.find({-0.0f, 5.0f}), nullptr);
    EXPECT_THROW((void)t.at({123.0f, 4.0f}), std::out_of_range);
}

TEST(RotateZombieAngles, FacingFollowsTheDirectionAngle) {
    struct Case {
        Vec2 dir;
        float deg;
    };
    // Degrees counted anticlockwise from the positive x axis. Straight left is 180 and down is
    // -90, not 270.
    for (Case c : {Case{{0, 1}, 90}, Case{{1, 0}, 0}, Case{{-1, 0}, 180}, Case{{0, -1}, -90}, Case{{1, 1}, 45}})
        EXPECT_NEAR(RotateZombie::facingAngle(c.dir), c.deg, 1e-4) << c.dir.x << "," << c.dir.y;
}

TEST_F(ClaimTest, TurningIsLimitedPerCallAndStopsWhenInactive) {
    GameObject& o = engine.createObject("R");
    auto& r = o.addComponent<RotateZombie>();
    r.rotateDir({0, 1});
    // The direction asks for 90 degrees, but one call turns by 4 at most.
    EXPECT_NEAR(o.transform().rotation(), 4, 1e-4);
    r.active = false;
    r.rotateDir({0, 1});
    EXPECT_NEAR(o.transform().rotation(), 4, 1e-4);
}

}  // namespace
}  // namespace lapida
