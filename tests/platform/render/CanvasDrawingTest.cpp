/*
 * Draws one canvas, with a red image near its corner and a centred label, at three window sizes
 * and checks the captured pixels each time. The pixel helpers read the last picture taken, so
 * every change of window size is followed by a grab before anything is measured.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida {
namespace {

using ui::Place;

class CanvasDrawingTest : public testing::RenderFixture {};

TEST_F(CanvasDrawingTest, TheCanvasScalesWithTheWindowAndKeepsItsLayout) {
    GameObject& canvas = ui::makeCanvas(engine);
    ui::makeImage(canvas, "Corner", Place::at({0, 0}, {100, 100}, {100, 100}), "red");
    GameObject& label = ui::makeText(canvas, "Label", Place::centre({0, 0}, {600, 100}), "Hola", 40);
    grab();
    const Box textAt1 = ink(440, 320, 1040, 420, 200);
    EXPECT_GT(at(150, 740 - 150).r, 200);

    // Twice the pixels: everything doubles, including the font size of the label.
    renderer.setWindowSize(2960, 1480);
    grab();
    ASSERT_EQ(w, 2960);
    EXPECT_GT(at(300, 1480 - 300).r, 200);
    // The image begins 100 canvas units from the left and bottom edges, which is pixel 200 at
    // double size: 205 falls inside it and 195 just outside.
    EXPECT_GT(at(205, 1480 - 205).r, 200);
    EXPECT_LT(at(195, 1480 - 195).r, 50);
    const Box textAt2 = ink(880, 640, 2080, 840, 200);
    EXPECT_NEAR(static_cast<float>(textAt2.height()) / textAt1.height(), 2.0f, 0.15f);

    // 16:9 adds bars; a canvas point still lands where ScreenMetrics says.
    renderer.setWindowSize(1600, 900);
    grab();
    Vec2 p = Screen::metrics().canvasToPixel({150, 150});
    EXPECT_GT(at(static_cast<int>(p.x), static_cast<int>(p.y)).r, 200);
    EXPECT_LT(at(static_cast<int>(p.x), 20).r, 20) << "bar above the picture";
    (void)label;
}

}  // namespace
}  // namespace lapida
