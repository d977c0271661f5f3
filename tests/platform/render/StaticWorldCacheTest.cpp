#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/SpriteRenderer.h"

namespace lapida {
namespace {

// The cached picture of the static map must be the picture drawn without it, wherever the camera
// stands (fractional positions, chunk seams, negative world pixels) and whatever changes.
class StaticWorldCacheTest : public testing::RenderFixture {
  protected:
    StaticWorldCacheTest() {
        // A floor wider than the screen, a turned piece of furniture, and an actor on top.
        floor = &place("halves", {0.3f, -0.2f}, -100, true);
        floor->setTiled(true);
        floor->setSize({41.5f, 23.25f});
        place("tall", {-3.3f, 1.1f}, -50, true).transform().setRotation(33);
        place("blue", {2.6f, -3.7f}, -50, true).transform().setLocalScale({1.3f, -0.7f, 1});
        place("red", {1.2f, 0.4f}, 20, false).transform().setRotation(-17);
    }
    SpriteRenderer& place(const char* name, Vec2 at, int order, bool still) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(Vec3{at, 0});
        auto& sr = o.addComponent<SpriteRenderer>(name, order);
        sr.setStatic(still);
        return sr;
    }
    // Pixels that differ between the cached and the uncached drawing of the current state.
    int differing() {
        renderer.setCacheStaticWorld(true);
        grab();
        std::vector<std::uint8_t> cached = px;
        renderer.setCacheStaticWorld(false);
        grab();
        renderer.setCacheStaticWorld(true);
        int n = 0;
        for (std::size_t i = 0; i < px.size(); i += 4)
            if (px[i] != cached[i] || px[i + 1] != cached[i + 1] || px[i + 2] != cached[i + 2]) ++n;
        return n;
    }
    SpriteRenderer* floor = nullptr;
};

TEST_F(StaticWorldCacheTest, CachedMapLooksAsDrawnDirectlyWhereverTheCameraIs) {
    const Vec2 spots[] = {{0, 0},          {0.37f, -0.81f}, {-5.013f, 2.49f}, {4.0078f, 3.9961f},
                          {-9.6f, -4.45f}, {0.37f, -0.81f}};
    for (Vec2 at : spots) {
        camera->transform().setPosition(Vec3{at, -10});
        EXPECT_EQ(differing(), 0) << "camera at " << at.x << ", " << at.y;
    }
    grab();
    EXPECT_GT(renderer.lastStats().chunks, 0);
    // The tiles, under an actor, really are drawn.
    EXPECT_GT(lit(0, 0, w, h), w * h / 2);
}

TEST_F(StaticWorldCacheTest, ChangesToTheMapZoomOrBackgroundShowAtOnce) {
    camera->transform().setPosition(Vec3{0.37f, -0.81f, -10});
    ASSERT_EQ(differing(), 0);
    floor->setEnabled(false);  // the map's contents changed
    EXPECT_EQ(differing(), 0);
    camera->orthographicSize *= 1.37f;
    EXPECT_EQ(differing(), 0);
    camera->backgroundColor = {0.2f, 0.5f, 0.1f, 1};
    EXPECT_EQ(differing(), 0);
    // A static sprite drawn over a moving one is drawn in order, not from the cache.
    place("blue", {1.2f, 0.4f}, 30, true);
    camera->transform().setPosition(Vec3{1.2f, 0.4f, -10});
    EXPECT_EQ(differing(), 0);
    grab();
    EXPECT_GT(at(740, 370).b, 200);
}

}  // namespace
}  // namespace lapida
