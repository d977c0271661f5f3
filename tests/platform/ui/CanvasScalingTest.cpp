#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Image.h"

namespace lapida {
namespace {

using ui::Place;

TEST(ScreenMetricsTest, ThePictureKeepsItsShapeWithBarsOnTheLongSide) {
    struct Case {
        int ow, oh, ww, wh;
        float scale;
        PixelRect viewport;
    } cases[] = {
        {1480, 740, 1480, 740, 1.0f, {0, 0, 1480, 740}},
        {2960, 1480, 2960, 1480, 2.0f, {0, 0, 2960, 1480}},
        {1600, 900, 1600, 900, 1600 / 1480.0f, {0, 50, 1600, 800}},  // 16:9: bars above and below
        {2400, 1080, 2400, 1080, 1080 / 740.0f, {120, 0, 2160, 1080}},  // a tall phone: bars at the
                                                                        // sides
        {740, 740, 740, 740, 0.5f, {0, 185, 740, 370}},
        {2960, 1480, 1480, 740, 2.0f, {0, 0, 2960, 1480}},  // high DPI: pixels > points
    };
    for (const Case& c : cases) {
        ScreenMetrics m = ScreenMetrics::forOutput(c.ow, c.oh, c.ww, c.wh);
        EXPECT_NEAR(m.scale, c.scale, 1e-5f) << c.ow << "x" << c.oh;
        EXPECT_NEAR(m.viewport.x, c.viewport.x, 0.5f) << c.ow << "x" << c.oh;
        EXPECT_NEAR(m.viewport.y, c.viewport.y, 0.5f) << c.ow << "x" << c.oh;
        EXPECT_NEAR(m.viewport.w, c.viewport.w, 0.5f) << c.ow << "x" << c.oh;
        EXPECT_NEAR(m.viewport.h, c.viewport.h, 0.5f) << c.ow << "x" << c.oh;
        // Corners of the canvas land on the corners of the picture; a point survives the trip.
        Vec2 tl = m.canvasToPixel({0, kReferenceHeight});
        EXPECT_NEAR(tl.x, m.viewport.x, 0.5f);
        EXPECT_NEAR(tl.y, m.viewport.y, 0.5f);
        Vec2 back = m.pixelToCanvas(m.canvasToPixel({321, 123}));
        EXPECT_NEAR(back.x, 321, 1e-3f);
        EXPECT_NEAR(back.y, 123, 1e-3f);
        // The mouse reports window points: the window's centre is the canvas centre.
        Vec2 mid = m.windowToCanvas({c.ww / 2.0f, c.wh / 2.0f});
        EXPECT_NEAR(mid.x, kReferenceWidth / 2, 1.0f);
        EXPECT_NEAR(mid.y, kReferenceHeight / 2, 1.0f);
    }
}

class RectLayoutTest : public testing::UiFixture {};

TEST_F(RectLayoutTest, AnchorsPivotsAndScalesPlaceRectanglesOnTheCanvas) {
    // A page stretched over the canvas with insets, a corner button on it, a bar on the button.
    GameObject& page = ui::makeRect(canvas, "Page", Place::fill(0));
    page.getComponent<RectTransform>()->stretch(40, 20, 40, 20);
    RectTransform& p = *page.getComponent<RectTransform>();
    UiRect pr = p.canvasRect();
    EXPECT_FLOAT_EQ(pr.x, 40);
    EXPECT_FLOAT_EQ(pr.y, 20);
    EXPECT_FLOAT_EQ(pr.w, 1400);
    EXPECT_FLOAT_EQ(pr.h, 700);

    GameObject& corner = ui::makeRect(page, "TopRight", Place::at({1, 1}, {-10, -10}, {200, 100}));
    UiRect cr = corner.getComponent<RectTransform>()->canvasRect();
    EXPECT_FLOAT_EQ(cr.x + cr.w, 1430);
    EXPECT_FLOAT_EQ(cr.y + cr.h, 710);
    EXPECT_FLOAT_EQ(cr.w, 200);

    GameObject& bar =
        ui::makeRect(corner, "Bar", Place{{0, 0.5f}, {20, 0}, {160, 20}, Vec2{0, 0.5f}});
    bar.transform().setLocalScale({0.5f, 1, 1});  // shortened toward its left-edge pivot
    UiRect br = bar.getComponent<RectTransform>()->canvasRect();
    EXPECT_FLOAT_EQ(br.x, cr.x + 20);
    EXPECT_FLOAT_EQ(br.w, 80);

    // Scaling the parent scales the children about the parent's pivot.
    corner.transform().setLocalScale({2, 2, 1});
    UiRect cr2 = corner.getComponent<RectTransform>()->canvasRect();
    EXPECT_FLOAT_EQ(cr2.w, 400);
    EXPECT_FLOAT_EQ(cr2.x + cr2.w, 1430) << "pivot at the top-right corner stays";
    UiRect br2 = bar.getComponent<RectTransform>()->canvasRect();
    EXPECT_FLOAT_EQ(br2.w, 160);
    EXPECT_FLOAT_EQ(br2.x, cr2.x + 40);
    EXPECT_FLOAT_EQ(bar.getComponent<RectTransform>()->canvasScale().x, 1.0f);

    // Moving a pivot to a canvas point goes through the parent's scale.
    bar.getComponent<RectTransform>()->setPivotCanvasPosition({700, 400});
    Vec2 at = bar.getComponent<RectTransform>()->pivotCanvasPosition();
    EXPECT_NEAR(at.x, 700, 1e-3f);
    EXPECT_NEAR(at.y, 400, 1e-3f);
}

TEST_F(RectLayoutTest, TouchesLandWhereTheScaledPictureShowsControls) {
    // On a 16:9 window of 1600x900 pixels the canvas is scaled by 1600/1480 with 50-pixel bars.
    Screen::setMetrics(ScreenMetrics::forOutput(1600, 900, 1600, 900));
    GameObject& img =
        ui::makeImage(canvas, "Target", Place::at({0, 0}, {100, 100}, {100, 100}), "");
    (void)img;
    const ScreenMetrics& m = Screen::metrics();
    // A finger at the pixel where the image's centre is drawn is over it.
    Vec2 px = m.canvasToPixel({150, 150});
    EXPECT_NEAR(px.x, 150 * 1600 / 1480.0f, 1e-3f);
    EXPECT_NEAR(px.y, 50 + (740 - 150) * 1600 / 1480.0f, 1e-3f);
    EXPECT_TRUE(ui.isOverUi(m.pixelToCanvas(px)));
    EXPECT_FALSE(ui.isOverUi(m.pixelToCanvas(px + Vec2{80, 0})));
    PixelRect drawn = toPixels(img.getComponent<RectTransform>()->canvasRect());
    EXPECT_NEAR(drawn.w, 100 * 1600 / 1480.0f, 1e-3f);
}

}  // namespace
}  // namespace lapida
