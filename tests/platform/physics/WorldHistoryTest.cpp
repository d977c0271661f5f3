// A crowd pushed together must come out the same whatever the world held before: a replay of a
// session's second run starts in a fresh process, so the bodies of the scenes before may not
// change the order in which contacts are found and solved.
#include <cstdio>

#include "PhysicsTestKit.h"

namespace lapida::physics_test {
namespace {

class WorldHistory : public PhysicsTest {
  protected:
    std::vector<GameObject*> made;

    void circles(int n, float spread, float speed) {
        for (int i = 0; i < n; ++i) {
            const float x = spread * static_cast<float>((i * 7) % 11) / 11.0f;
            const float y = spread * static_cast<float>((i * 5) % 13) / 13.0f;
            GameObject& o = object("C", {x, y});
            collider<CircleCollider2D>(o, false).setRadius(0.4f);
            body(o, BodyType::Dynamic).setVelocity({speed * (i % 2 ? 1.0f : -1.0f), 0});
            made.push_back(&o);
        }
    }
    void clear() {
        for (GameObject* o : made) engine.destroy(o);
        made.clear();
        step();
    }
    /// Thirty overlapping circles against a wall, pushed apart for a second: where they end.
    std::string crowd() {
        GameObject& wall = object("Wall", {0, -1});
        collider<BoxCollider2D>(wall, false);
        made.push_back(&wall);
        circles(30, 2.0f, 0.5f);
        step(50);
        std::string out;
        char buf[64];
        for (GameObject* o : made)
            if (auto* rb = o->getComponent<Rigidbody2D>()) {
                std::snprintf(buf, sizeof buf, "%a %a;", rb->position().x, rb->position().y);
                out += buf;
            }
        return out;
    }
};

TEST_F(WorldHistory, ACrowdEndsAlikeInAFreshWorldAndAfterEarlierScenes) {
    const std::string fresh = crowd();
    clear();
    // Earlier scenes: bodies made and gone in another order, leaving Box2D's free lists stirred.
    circles(40, 6.0f, 2.0f);
    step(20);
    std::vector<GameObject*> kept;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (i % 3 == 0)
            engine.destroy(made[i]);
        else
            kept.push_back(made[i]);
    made = kept;
    step(5);
    circles(10, 3.0f, 1.0f);
    step(10);
    clear();
    EXPECT_EQ(crowd(), fresh);
}

}  // namespace
}  // namespace lapida::physics_test
