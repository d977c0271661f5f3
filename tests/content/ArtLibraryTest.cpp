/*
 * Checks the generated art: the named sprites, the drawing tools behind them and the PNG file made
 * from them. The sprites are baked once for the suite and shared by its tests, which only read
 * them; several tests rely on the baked list having the same order as the library's names. The
 * sprite tests measure pixels, so they catch art that is empty, turned the wrong way or
 * see-through where it should be solid. The last tests need no baked art and cover byte order,
 * blending and repeating noise.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "content/art/ArtLibrary.h"
#include "content/art/ContactSheet.h"
#include "content/art/PngWriter.h"
#include "content/art/Raster.h"

namespace lapida::art {
namespace {

class ArtLibraryTest : public ::testing::Test {
  protected:
    // Baked once for the suite, not per test, and held by pointer so that TearDownTestSuite
    // decides when it is freed.
    static void SetUpTestSuite() { baked_ = new auto(ArtLibrary::bakeAll()); }
    static void TearDownTestSuite() {
        delete baked_;
        baked_ = nullptr;
    }
    // Searches by name. An unknown name gives an empty image, so a test fails on its size or
    // pixels and does not crash.
    static const Image& get(std::string_view name) {
        for (const auto& [n, img] : *baked_)
            if (n == name) return img;
        // Static, because the function returns a reference that has to outlive the call.
        static const Image none;
        return none;
    }
    static std::vector<std::pair<std::string, Image>>* baked_;
};
std::vector<std::pair<std::string, Image>>* ArtLibraryTest::baked_ = nullptr;

TEST_F(ArtLibraryTest, EveryNameIsUniqueAndBakesVisiblePixels) {
    std::set<std::string> seen;
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(baked_->size(), ArtLibrary::names().size());
    for (size_t i = 0; i < baked_->size(); ++i) {
        const SpriteInfo& info = ArtLibrary::names()[i];
        const Image& img = (*baked_)[i].second;
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(seen.insert(info.name).second) << "duplicate name";
        ASSERT_FALSE(img.empty());
        EXPECT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4);
        // More than a twentieth of the area has to be drawn: a 64 by 64 sprite needs over 4096 /
        // 20 = 204 pixels.
        EXPECT_GT(img.countOpaque(8), img.width * img.height / 20) << "almost nothing drawn";
        EXPECT_GE(info.pivotX, 0.0f);
        EXPECT_LE(info.pivotX, 1.0f);
        EXPECT_GE(info.pivotY, 0.0f);
        EXPECT_LE(info.pivotY, 1.0f);
        // Compares addresses, so the lookup must return this very entry and not another one with
        // the same name.
        EXPECT_EQ(ArtLibrary::find(info.name), &info);
    }
    // An unknown name is no error: it gives null here and an empty image below.
    EXPECT_EQ(ArtLibrary::find("no_such_sprite"), nullptr);
    EXPECT_TRUE(ArtLibrary::make("no_such_sprite").empty());
}

TEST_F(ArtLibraryTest, NamesTheGameAsksForExistWithTheirFrames) {
    for (const char* n : {"character_idle_0",
                          "ranged_idle",
                          "tombstone",
                          "tombstone_bar_back",
                          "tombstone_bar_fill",
                          "slow_area",
                          "bullet_normal",
                          "bullet_explosive",
                          "bullet_enemy",
                          "shield_bubble",
                          "pickup_shield",
                          "pickup_clock",
                          "pickup_bomb1",
                          "pickup_bomb2",
                          "pickup_bomb3",
                          "pickup_fuel",
                          "pickup_medkit",
                          "pickup_life_orb",
                          "pickup_explosive_ammo",
                          "healthbar_back",
                          "healthbar_fill",
                          "dashbar_back",
                          "dashbar_fill",
                          "stick_base",
                          "stick_handle",
                          "panel",
                          "button",
                          "button_pressed",
                          "icon_coin",
                          "icon_multiplier",
                          "icon_settings",
                          "icon_pause",
                          "icon_sound_on",
                          "icon_sound_off",
                          "icon_play",
                          "white"})
        EXPECT_NE(ArtLibrary::find(n), nullptr) << n;
    // The counts are exact, so a surplus frame fails just as a missing one does.
    const std::pair<const char*, size_t> anims[] = {{"character_walk", 4},
                                                    {"zombie_walk", 4},
                                                    {"ranged_walk", 4},
                                                    {"flame", 3},
                                                    {"explosion", 6}};
    for (const auto& [prefix, count] : anims)
        EXPECT_EQ(ArtLibrary::frames(prefix).size(), count) << prefix;
    EXPECT_TRUE(ArtLibrary::frames("nothing").empty());
    // Frames of one animation share a size, so swapping them does not jump.
    for (const auto& [prefix, count] : anims)
        for (const std::string& f : ArtLibrary::frames(prefix)) {
            // Frame 0 is the reference for the other frames of its animation.
            EXPECT_EQ(get(f).width, get(std::string(prefix) + "_0").width) << f;
            EXPECT_EQ(get(f).height, get(std::string(prefix) + "_0").height) << f;
        }
}

// Extent of opaque pixels on each side of the pivot, in pixels.
struct Reach {
    // All sides start at 0, so a side with no opaque pixel reports no reach.
    float left = 0, right = 0, up = 0, down = 0;
};
Reach reachOf(const Image& img, const SpriteInfo& info) {
    // The pivot is a fraction of the image; here it becomes a position in pixels.
    const float px = info.pivotX * img.width, py = info.pivotY * img.height;
    Reach r;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Pixels less than half opaque are ignored, so soft edges and glows do not count as
            // part of the body.
            if (img.at(x, y).a < 128) continue;
            // Measured from pixel centres, hence the 0.5, so both sides are treated alike. With a
            // width of 64 and the pivot at 32, column 63 reaches 31.5 to the right and column 0
            // reaches 31.5 to the left.
            r.right = std::max(r.right, x + 0.5f - px);
            r.left = std::max(r.left, px - x - 0.5f);
            r.down = std::max(r.down, y + 0.5f - py);
            r.up = std::max(r.up, py - y - 0.5f);
        }
    return r;
}

TEST_F(ArtLibraryTest, ActorsFaceRightAndBulletsFaceUp) {
    for (const char* n : {"character_idle_0", "zombie_walk_0", "ranged_idle", "flame_0"}) {
        const Reach r = reachOf(get(n), *ArtLibrary::find(n));
        // The margin of 4 pixels makes a symmetric sprite fail: the front has to stick out
        // clearly.
        EXPECT_GT(r.right, r.left + 4) << n;
    }
    for (const char* n : {"bullet_normal", "bullet_explosive"}) {
        const Image& img = get(n);
        EXPECT_GT(img.height, img.width) << n;
        // The bright nose is in the upper half.
        float top = 0, bottom = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const Color c = img.at(x, y);
                // Brightness is weighted by alpha, so the transparent surroundings add nothing to
                // either half.
                const float lum = (c.r + c.g + c.b) * c.a / 255.0f;
                (y < img.height / 2 ? top : bottom) += lum;
            }
        EXPECT_GT(top, bottom) << n;
    }
    // The character is about one unit across; pick-ups about 0.7.
    EXPECT_EQ(get("character_idle_0").width, ArtLibrary::kPixelsPerUnit);
    // Converted to float first, since dividing the integers would cut 0.7 down to 0.
    EXPECT_NEAR(get("pickup_medkit").width / float(ArtLibrary::kPixelsPerUnit), 0.7f, 0.1f);
}

TEST_F(ArtLibraryTest, TilesAreOneUnitAndFullyOpaque) {
    int tiles = 0;
    for (size_t i = 0; i < baked_->size(); ++i) {
        if (!ArtLibrary::names()[i].tiles) continue;
        // Counted because the loop would pass without checking anything if no sprite were marked
        // as a tile.
        ++tiles;
        const Image& img = (*baked_)[i].second;
        SCOPED_TRACE(ArtLibrary::names()[i].name);
        EXPECT_EQ(img.width, ArtLibrary::kPixelsPerUnit);
        // Every pixel must be opaque; a see-through one would let the background show between or
        // within tiles.
        EXPECT_EQ(img.countOpaque(254), img.width * img.height);
    }
    EXPECT_GE(tiles, 11);
}

TEST_F(ArtLibraryTest, ContactSheetIsAValidPngShowingEverySprite) {
    const auto dir = std::filesystem::temp_directory_path() / "lapida_art_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "art_sheet.png").string();
    const Image sheet = makeArtLibrarySheet();
    ASSERT_FALSE(sheet.empty());
    ASSERT_TRUE(writePng(path, sheet));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loader may choose another pixel layout for the file. Converting to RGBA32 gives the byte
    // order that Image uses, so the rows can be compared directly.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The converted surface is a copy, so the loaded one can be freed before the next check might
    // leave the test.
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, sheet.width);
    EXPECT_EQ(rgba->h, sheet.height);
    bool same = true;
    // Compared row by row, because a surface may pad its rows and its pitch can then be larger
    // than the image's.
    for (int y = 0; y < sheet.height && same; ++y)
        same = std::memcmp(static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                           sheet.rgba.data() + y * sheet.pitch(), sheet.pitch()) == 0;
    SDL_FreeSurface(rgba);
    EXPECT_TRUE(same) << "decoded PNG differs from the image written";
}

TEST(ImageTest, BytesAreInSdlRgba32Order) {
    Image img(2, 1);
    img.set(0, 0, Color(255, 0, 0, 255));
    img.set(1, 0, Color(0, 0, 255, 128));
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[3], 255);
    // The surface uses the image's own bytes without copying them, so img has to outlive it;
    // freeing the surface leaves those bytes alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.pitch(), SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    uint8_t r, g, b, a;
    const uint32_t* px = static_cast<const uint32_t*>(s->pixels);
    // SDL decodes the pixel by its own format, which makes it an independent check of the order
    // that Image writes.
    SDL_GetRGBA(px[0], s->format, &r, &g, &b, &a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{255, 0, 0, 255}));
    SDL_GetRGBA(px[1], s->format, &r, &g, &b, &a);
    // The half-transparent blue keeps its full 255: colour is stored as given, not multiplied by
    // alpha.
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{0, 0, 255, 128}));
    SDL_FreeSurface(s);
}

TEST(RasterTest, ShapesAreAntiAliasedAndBlendModesBehave) {
    Canvas c(40, 40);
    c.circle(20, 20, 10, Color(255, 255, 255));
    Image img = c.toImage();
    double area = 0;
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Edge pixels count by their coverage, so the sum approximates the true area: pi * 10
            // * 10, about 314, within 3.
            area += img.at(x, y).a / 255.0;
            partial += (img.at(x, y).a > 0 && img.at(x, y).a < 255) ? 1 : 0;
        }
    EXPECT_NEAR(area, 3.14159 * 100, 3.0);
    EXPECT_GT(partial, 20) << "edge should be smooth";

    c.setBlend(Blend::Erase);
    // Cuts a hole of radius 5 into the disc of radius 10, leaving a ring for the next step.
    c.circle(20, 20, 5, Color(0, 0, 0));
    EXPECT_EQ(c.toImage().at(20, 20).a, 0);
    c.setBlend(Blend::Atop);
    // Covers the whole canvas, but Atop may colour only what is already drawn, which is the ring.
    c.rect(0, 0, 40, 40, Color(255, 0, 0));
    img = c.toImage();
    EXPECT_EQ(img.at(20, 20).a, 0) << "atop must not paint into holes";
    // This point lies about 8 pixels above the centre, between the radii 5 and 10, so it is on the
    // ring and turns from white to red.
    EXPECT_EQ(img.at(20, 12).r, 255);
    EXPECT_EQ(img.at(20, 12).g, 0);
    EXPECT_EQ(img.at(1, 1).a, 0) << "atop must not paint outside the silhouette";

    const int before = c.toImage().countOpaque(128);
    c.outline(Color(0, 0, 0), 2);
    // A band 2 pixels wide around radius 10 covers about pi * (144 - 100) = 138 pixels, so a gain
    // of over 100 is expected even without the edge of the hole.
    EXPECT_GT(c.toImage().countOpaque(128), before + 100);
}

// Seamless tiles rest on this: the noise repeats exactly after its period.
TEST(RasterTest, ValueNoiseRepeatsAfterItsPeriod) {
    for (int period : {2, 4, 8}) {
        // Steps of 0.37 and 0.53 land mostly between whole numbers, where the noise is
        // interpolated, and not just on its grid points.
        for (float x = 0; x < period; x += 0.37f) {
            for (float y = 0; y < period; y += 0.53f) {
                EXPECT_NEAR(valueNoise(x, y, period, 9), valueNoise(x + period, y, period, 9),
                            1e-5f);
                // Subtracting the period takes y below zero, so wrapping must work for negative
                // coordinates as well.
                EXPECT_NEAR(valueNoise(x, y, period, 9), valueNoise(x, y - period, period, 9),
                            1e-5f);
                // The layered noise is shifted along both axes at once, as happens where four
                // tiles meet at a corner.
                EXPECT_NEAR(fbm(x, y, period, 9), fbm(x + period, y + period, period, 9), 1e-5f);
            }
        }
    }
    const float v = valueNoise(0.3f, 0.6f, 4, 1);
    // Values start at 0 and stay below 1.
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
}

}  // namespace
}  // namespace lapida::art
