/*
 * Injects keys, gamepad buttons and stick tilts, lets frames run, and checks which control holds
 * the focus. The fixture puts five named buttons and a navigation scope on one canvas and records
 * clicks and back presses. The first input only makes the focus appear; later ones move it, press
 * the control or go back. The last test lays a second scope over the first to see which of them
 * gets the input.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigation.h"
#include "platform/ui/Slider.h"
#include "UiFixture.h"

namespace lapida {
namespace {

class FocusNavigationTest : public testing::UiFixture {
  protected:
    FocusNavigationTest() {
        scope = &canvas.addComponent<KeyboardNavigation>();
        scope->onBack = [this] { ++backs; };
        // A row of three, one below the middle, one slid off the canvas.
        for (auto [name, pos] : {std::pair{"Left", Vec2{-300, 100}}, std::pair{"Middle", Vec2{0, 100}},
                                 std::pair{"Right", Vec2{300, 100}}, std::pair{"Below", Vec2{20, -150}},
                                 std::pair{"Away", Vec2{0, 900}}}) {
            Button* b = ui::makeButton(canvas, name, ui::Place::centre(pos, {200, 80}), name).getComponent<Button>();
            b->onClick.subscribe(*b, [this, n = std::string(name)] { clicked.push_back(n); });
            buttons[name] = b;
        }
        frame();
    }
    // Down and up both arrive before one frame runs, so a key tapped within a single frame must
    // still count.
    void key(Key k) {
        Input::injectKey(k, true);
        Input::injectKey(k, false);
        frame();
    }
    // Unlike `key`, this holds the button for one frame and releases it in the next.
    void pad(PadButton b) {
        Input::injectPadButton(b, true);
        frame();
        Input::injectPadButton(b, false);
        frame();
    }
    std::string focused() {
        Selectable* s = ui.focus().focused();
        return s ? s->gameObject().name() : "";
    }
    KeyboardNavigation* scope = nullptr;
    std::map<std::string, Button*> buttons;
    std::vector<std::string> clicked;
    int backs = 0;
};

TEST_F(FocusNavigationTest, ArrowsMoveToTheNearestControlAndEnterPressesIt) {
    EXPECT_EQ(focused(), "");
    key(Key::Down);  // the first key shows the focus on the top-left control
    EXPECT_EQ(focused(), "Left");
    EXPECT_TRUE(buttons["Left"]->isHighlighted());
    key(Key::Right);
    EXPECT_EQ(focused(), "Middle");
    EXPECT_FALSE(buttons["Left"]->isHighlighted());
    key(Key::Up);  // nothing above but the control off the canvas: stays
    EXPECT_EQ(focused(), "Middle");
    key(Key::Down);
    EXPECT_EQ(focused(), "Below");
    key(Key::Enter);
    EXPECT_EQ(clicked, std::vector<std::string>{"Below"});
    key(Key::Escape);
    EXPECT_EQ(backs, 1);
}

TEST_F(FocusNavigationTest, TheGamepadDrivesTheSameFocusAndAPointerPressHidesIt) {
    // Replaces the default of starting at the top-left control. The first press therefore shows
    // the focus on Right without moving, and the second moves it to Middle.
    scope->firstSelected = buttons["Right"];
    pad(PadButton::DpadLeft);
    EXPECT_EQ(focused(), "Right");
    pad(PadButton::DpadLeft);
    EXPECT_EQ(focused(), "Middle");
    Input::injectGamepad({-1, 0}, {}, false);  // the left stick, one step per tilt
    frame();
    frame();
    Input::injectGamepad({}, {}, false);
    frame();
    EXPECT_EQ(focused(), "Left");
    pad(PadButton::A);
    EXPECT_EQ(clicked, std::vector<std::string>{"Left"});
    // This point lies on none of the buttons, so hiding the focus does not depend on hitting a
    // control.
    tap({1300, 50});  // a touch anywhere
    EXPECT_EQ(focused(), "");
    EXPECT_FALSE(ui.focus().showing());
}

TEST_F(FocusNavigationTest, APanelOverThePageTakesTheKeysUntilItCloses) {
    key(Key::Right);
    ASSERT_EQ(focused(), "Left");
    GameObject& top = ui::makeCanvas(engine, "Panel", 10);
    auto& panelScope = top.addComponent<KeyboardNavigation>();
    int closes = 0;
    panelScope.onBack = [&] { ++closes; };
    Button* ok = ui::makeButton(top, "Ok", ui::Place::centre({0, 0}, {200, 80}), "Ok").getComponent<Button>();
    Slider* volume = ui::makeSlider(top, "Volume", ui::Place::centre({0, -120}, {300, 40})).getComponent<Slider>();
    frame();
    // The focus was already showing on the page, so it passes to the panel's control within a
    // frame, with no key pressed.
    EXPECT_EQ(focused(), "Ok");
    key(Key::Down);
    EXPECT_EQ(focused(), "Volume");
    key(Key::Right);  // a slider takes left and right
    EXPECT_NEAR(volume->value(), 0.1f, 1e-5f);
    key(Key::Escape);
    EXPECT_EQ(closes, 1);
    // Escape went to the panel's scope alone; the page below did not hear it.
    EXPECT_EQ(backs, 0);
    top.setActive(false);
    frame();
    // The page's scope returns to the control it had before the panel opened.
    EXPECT_EQ(focused(), "Left");
    (void)ok;
}

}  // namespace
}  // namespace lapida
