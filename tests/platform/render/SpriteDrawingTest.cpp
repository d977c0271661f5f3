/*
 * Checks the path from a sprite's world position to the final pixels: placement, flips, turns,
 * scale, tint, sorting, tiling, culling, missing art and screenshots. Each test builds its scene
 * with sprite(), grabs a picture and samples points worked out from the scene's geometry. Colours
 * are compared with some slack, so small rounding differences do not matter.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextCache.h"

namespace lapida {
namespace {

class SpriteDrawingTest : public testing::RenderFixture {
  protected:
    SpriteRenderer& sprite(const char* name, Vec2 at, int order = 0) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(Vec3{at, 0});
        return o.addComponent<SpriteRenderer>(name, order);
    }
    static bool isRed(testing::Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
    static bool isBlue(testing::Pixel p) { return p.b > 200 && p.r < 60 && p.g < 60; }
    static bool isDark(testing::Pixel p) { return p.r < 30 && p.g < 30 && p.b < 30; }
};

TEST_F(SpriteDrawingTest, SpritesLandWhereTheCameraSeesThem) {
    sprite("red", {2, 1});
    grab();
    ASSERT_EQ(w, 1480);
    ASSERT_EQ(h, 740);
    // 64 pixels per unit, world origin at the picture's centre, y up.
    EXPECT_TRUE(isRed(at(740 + 128, 370 - 64)));
    // A 64 pixel sprite reaches 32 pixels from its centre: 30 is still red and 36 is background.
    EXPECT_TRUE(isRed(at(740 + 128 - 30, 370 - 64 + 30)));
    EXPECT_TRUE(isDark(at(740 + 128 - 36, 370 - 64)));
    EXPECT_TRUE(isDark(at(740, 370)));

    camera->transform().setPosition(Vec3{2, 1, -10});  // the camera follows its transform
    grab();
    EXPECT_TRUE(isRed(at(740, 370)));
}

TEST_F(SpriteDrawingTest, FlipRotationScaleTintAndOrderChangeThePicture) {
    SpriteRenderer& halves = sprite("halves", {0, 0});
    grab();
    EXPECT_TRUE(isRed(at(740 - 16, 370)));
    EXPECT_TRUE(isBlue(at(740 + 16, 370)));
    halves.setFlipX(true);
    grab();
    EXPECT_TRUE(isBlue(at(740 - 16, 370)));
    EXPECT_TRUE(isRed(at(740 + 16, 370)));
    halves.setEnabled(false);

    SpriteRenderer& tall = sprite("tall", {-4, 0});  // 16 x 64 pixels
    grab();
    // The centre is 4 units, or 256 pixels, left of the middle. Upright, the sprite reaches only 8
    // pixels sideways, so 24 is dark; turned by 90 degrees its long side reaches 32 and covers
    // that point.
    EXPECT_TRUE(isDark(at(740 - 256 + 24, 370)));
    tall.transform().setRotation(90);
    grab();
    EXPECT_GT(at(740 - 256 + 24, 370).g, 200);
    tall.transform().setLocalScale({1, 2, 1});  // now 128 pixels along the rotated axis
    grab();
    // Scaling y by 2 doubles the reach to 64 pixels, so 56 is covered now.
    EXPECT_GT(at(740 - 256 + 56, 370).g, 200);

    SpriteRenderer& red = sprite("red", {4, 0}, 1);
    SpriteRenderer& blue = sprite("blue", {4, 0}, 0);
    grab();
    EXPECT_TRUE(isRed(at(740 + 256, 370)));
    blue.setSortingOrder(2);
    grab();
    EXPECT_TRUE(isBlue(at(740 + 256, 370)));
    blue.setColor({1, 1, 1, 0.5f});
    grab();
    testing::Pixel mix = at(740 + 256, 370);
    // Half-transparent blue over red leaves half of each: 0.5 * 255 is about 128.
    EXPECT_NEAR(mix.r, 128, 6);
    EXPECT_NEAR(mix.b, 128, 6);
    (void)red;
}

TEST_F(SpriteDrawingTest, TiledSpritesRepeatAndOffScreenOnesAreCulled) {
    SpriteRenderer& floor = sprite("halves", {0, 0});
    floor.setTiled(true);
    floor.setSize({3, 1});
    grab();
    // Three tiles centred on the origin: -96..+96 pixels, each red then blue.
    EXPECT_TRUE(isRed(at(740 - 96 + 8, 370)));
    EXPECT_TRUE(isBlue(at(740 - 96 + 56, 370)));
    EXPECT_TRUE(isRed(at(740 + 32 + 8, 370)));
    EXPECT_TRUE(isDark(at(740 + 100, 370)));

    // The view reaches about 11.6 units sideways and 5.8 up and down, so x = 40 and y = -30 are
    // both outside it. The three-tile floor counts as one sprite.
    sprite("red", {40, 0});
    sprite("red", {0, -30});
    grab();
    EXPECT_EQ(renderer.lastStats().sprites, 1);
    EXPECT_EQ(renderer.lastStats().culled, 2);
}

TEST_F(SpriteDrawingTest, TilesMeetWithoutGapsAtFractionalScales) {
    camera->orthographicSize = 6.0f;  // 61.67 pixels per unit
    camera->transform().setPosition(Vec3{0.0131f, 0.007f, -10});
    SpriteRenderer& floor = sprite("red", {0, 0});
    floor.setTiled(true);
    floor.setSize({9.3f, 2.6f});
    grab();
    // The floor is about 573 by 160 pixels here, so columns 460 to 1019 and rows 330 to 410 stay
    // within it, and any pixel there that is not red is a gap.
    int gaps = 0;
    for (int y : {330, 370, 410})
        for (int x = 740 - 280; x < 740 + 280; ++x) gaps += !isRed(at(x, y));
    EXPECT_EQ(gaps, 0);
}

TEST_F(SpriteDrawingTest, MissingSpritesShowAPlaceholderAndWarnOnce) {
    int warnings = 0;
    int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Warning && m.find("nothing_here") != std::string::npos) ++warnings;
    });
    sprite("nothing_here", {0, 0});
    grab();
    grab();
    Log::removeListener(id);
    EXPECT_EQ(warnings, 1);
    testing::Pixel p = at(740 - 28, 370 - 28);  // the placeholder's magenta corner square
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 40);
    EXPECT_GT(p.b, 200);
}

TEST_F(SpriteDrawingTest, ScreenshotsAreWrittenAsPngAndFollowTheWindowSize) {
    renderer.setWindowSize(1600, 900);
    sprite("red", {0, 0});
    grab();
    ASSERT_EQ(w, 1600);
    ASSERT_EQ(h, 900);
    EXPECT_TRUE(isRed(at(800, 450)));
    // 16:9 with a world view: no bars, the world (here the camera's background) reaches the
    // screen's edges; only the 2:1 canvas's scale is kept.
    camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    grab();
    // A 2:1 area 1600 pixels wide is 800 high and would leave 50 pixel strips above and below. Row
    // 20 lies in such a strip and row 80 does not, yet both must show the background's blue, 0.6 *
    // 255 = 153.
    EXPECT_NEAR(at(800, 20).b, 153, 3);
    EXPECT_NEAR(at(800, 80).b, 153, 3);

    auto file = std::filesystem::temp_directory_path() / "lapida_render_test" / "shot.png";
    // A leftover from an earlier run could otherwise be loaded in place of the new picture.
    std::filesystem::remove(file);
    ASSERT_TRUE(renderer.saveScreenshot(file));
    SDL_Surface* s = IMG_Load(file.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1600);
    EXPECT_EQ(s->h, 900);
    SDL_FreeSurface(s);
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
}  // namespace lapida
