/*
 * Checks how a label's style, size, colour, alignment and wrapping show in the picture, and that
 * text textures are reused. Many checks compare one drawing with another by ratio, which keeps
 * them free of exact glyph sizes. After a setter, grab() has to run before box() or lit() can see
 * the change, while preferredSize() answers without a new picture.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/render/TextCache.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida {
namespace {

using ui::Place;

// One label in a 600 x 200 box whose top-left corner is at pixel (100, 100).
class TextStyleTest : public testing::RenderFixture {
  protected:
    TextStyleTest() {
        GameObject& canvas = ui::makeCanvas(engine);
        GameObject& o = ui::makeText(
            canvas, "Label", Place{{0, 1}, {100, -100}, {600, 200}, Vec2{0, 1}}, "Sample", 40);
        label = o.getComponent<Text>();
        label->setAlignment(TextAlign::UpperLeft);
    }
    Box box() { return ink(100, 100, 700, 300); }
    // This version hides the inherited one, so the qualified name is needed to reach the lit()
    // that takes a rectangle.
    int lit() { return RenderFixture::lit(100, 100, 700, 300); }
    Text* label;
};

TEST_F(TextStyleTest, StylesSizeAndStrikeThroughChangeTheDrawnText) {
    grab();
    const int normal = lit();
    const Box n = box();
    ASSERT_FALSE(n.empty());

    label->setFontStyle(FontStyle::Bold);
    grab();
    EXPECT_GT(lit(), normal * 1.15) << "bold strokes are heavier";
    EXPECT_GT(box().width(), n.width());

    label->setFontStyle(FontStyle::Italic);
    grab();
    // Copied because the next grab() overwrites px.
    std::vector<std::uint8_t> italic = px;
    label->setFontStyle(FontStyle::Normal);
    grab();
    EXPECT_NE(italic, px);
    EXPECT_EQ(lit(), normal) << "back to normal draws the same picture";

    // Strike-through: one row of pixels lit across the whole word.
    auto fullestRow = [&](const Box& b) {
        // Finds the largest share of lit pixels in one row of the box, from 0 to 1. Rows through
        // letters have gaps between the strokes, while a strike-through line fills nearly the
        // whole width. It samples the latest picture, so the box must fit that picture and not be
        // empty.
        float best = 0;
        for (int y = b.y0; y <= b.y1; ++y) {
            int n = 0;
            for (int x = b.x0; x <= b.x1; ++x)
                n += std::max({at(x, y).r, at(x, y).g, at(x, y).b}) > 100;
            best = std::max(best, static_cast<float>(n) / b.width());
        }
        return best;
    };
    EXPECT_LT(fullestRow(n), 0.7f);
    label->setStrikethrough(true);
    grab();
    EXPECT_GT(fullestRow(box()), 0.9f);
    label->setStrikethrough(false);

    label->setFontSize(80);
    grab();
    EXPECT_NEAR(static_cast<float>(box().height()) / n.height(), 2.0f, 0.25f);
}

TEST_F(TextStyleTest, ColourAlphaAlignmentAndWrapping) {
    label->setColor({1, 0, 0, 1});
    grab();
    const Box b = box();
    int maxRed = 0, maxGreen = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            // Antialiased edges are dimmer than the colour asked for, so the brightest pixel is
            // the one that shows it in full.
            maxRed = std::max(maxRed, at(x, y).r);
            maxGreen = std::max(maxGreen, at(x, y).g);
        }
    EXPECT_GT(maxRed, 240);
    EXPECT_LT(maxGreen, 10);
    label->setColor({1, 0, 0, 0.5f});
    grab();
    int half = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) half = std::max(half, at(x, y).r);
    // Half alpha over the black background: 0.5 * 255 is about 128. Box b from the opaque drawing
    // still fits because only the alpha changed.
    EXPECT_NEAR(half, 128, 8);
    label->setColor({1, 1, 1, 1});

    EXPECT_LT(b.x0, 110);
    EXPECT_LT(b.y0, 115);
    label->setAlignment(TextAlign::LowerRight);
    grab();
    Box br = box();
    EXPECT_GT(br.x1, 690);
    EXPECT_GT(br.y1, 280);
    label->setAlignment(TextAlign::MiddleCenter);
    grab();
    Box bc = box();
    // The label's box runs from column 100 to 700, so its middle is 400.
    EXPECT_NEAR((bc.x0 + bc.x1) / 2.0f, 400, 6);

    label->setAlignment(TextAlign::UpperLeft);
    label->setText("Un párrafo largo que no cabe en una sola línea del cuadro");
    label->setWrap(false);
    grab();
    // Scans the full picture width, since box() stops at column 700 and would hide the overrun.
    Box one = ink(0, 100, 1480, 300);
    EXPECT_GT(one.x1, 700) << "unwrapped text runs past its box";
    label->setWrap(true);
    grab();
    Box wrapped = ink(0, 100, 1480, 300);
    EXPECT_LE(wrapped.x1, 700);
    EXPECT_GT(wrapped.height(), one.height() * 1.8);
}

TEST_F(TextStyleTest, SpanishTextHasEveryGlyphAndRepeatedLabelsReuseTheirTexture) {
    TTF_Font* f = Fonts::shared().font(FontStyle::Normal, 24);
    ASSERT_NE(f, nullptr);
    for (Uint32 ch :
         {U'á', U'é', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ü', U'¿', U'¡', U'«', U'»', U'·', U'▼', U'…'})
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, ch)) << std::hex << ch;
    for (FontStyle s : {FontStyle::Bold, FontStyle::Italic, FontStyle::BoldItalic})
        EXPECT_NE(Fonts::shared().font(s, 24), nullptr);

    label->setText("¿Año?");
    grab();
    const std::size_t made = renderer.textCache()->made();
    grab();
    grab();
    EXPECT_EQ(renderer.textCache()->made(), made);
    // A text not drawn before costs one new texture, whereas the repeated grabs above cost none.
    label->setText("¿Años?");
    grab();
    EXPECT_EQ(renderer.textCache()->made(), made + 1);

    // Measuring (layout) agrees with drawing: two '\n' lines are twice one line high.
    Vec2 oneLine = label->preferredSize();
    label->setText("¿Años?\n¿Años?");
    EXPECT_FLOAT_EQ(label->preferredSize().y, 2 * oneLine.y);
    EXPECT_FLOAT_EQ(label->preferredSize().x, oneLine.x);
}

}  // namespace
}  // namespace lapida
