/*
 * Drives a fixed and a dynamic on-screen stick with simulated fingers, keys, gamepad values and
 * overrides, and checks the direction each one reports. The fixture builds both sticks on one
 * canvas and runs a frame before a test begins. Tests then feed input through press, drag and
 * release, or through Input's inject calls followed by frame(), and read the result back from the
 * components. Offsets are given against the 80-unit base radius, so a finger 40 units from the
 * centre should read 0.5.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../ui/UiFixture.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/JoystickFactory.h"
#include "platform/ui/Button.h"

namespace lapida {
namespace {

using ui::Place;

// A fixed stick centred at (1200, 200) with a 160-unit base (radius 80), a dynamic stick over
// the left half with a 160-unit base, and its placeholder.
class JoystickTest : public testing::UiFixture {
  protected:
    JoystickTest() {
        placeholder = &ui::makeJoystickPlaceholder(canvas, Place::centre({-500, -170}, {160, 160}));
        fixedObj = &ui::makeFixedJoystick(canvas, "Fixed Joystick",
                                          Place::at({0, 0}, {1200, 200}, {160, 160}));
        // With the pivot in the middle, the base spans 1120 to 1280 by 120 to 280, so its centre
        // matches fixedCentre, from which the tests measure their offsets.
        fixedObj->getComponent<RectTransform>()->pivot = {0.5f, 0.5f};
        dynObj = &ui::makeDynamicJoystick(canvas, "Dynamic Joystick",
                                          Place::at({0, 0}, {0, 0}, {740, 740}), 160);
        fixed = fixedObj->getComponent<FixedJoystick>();
        dyn = dynObj->getComponent<DynamicJoystick>();
        // Lets the sticks start before the test body touches them; the test with the late stick
        // covers the opposite order.
        frame();
    }
    Vec2 dynBaseCentre() const { return dyn->background->canvasRect().center(); }

    GameObject* placeholder;
    GameObject* fixedObj;
    GameObject* dynObj;
    FixedJoystick* fixed;
    DynamicJoystick* dyn;
    const Vec2 fixedCentre{1200, 200};
};

TEST_F(JoystickTest, UntouchedSticksReadExactlyZeroAndTheFixedBaseStaysVisible) {
    EXPECT_EQ(fixed->direction(), Vec2(0, 0));
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));
    EXPECT_TRUE(fixed->background->gameObject().activeInHierarchy());
    press(0, fixedCentre + Vec2{40, 0});
    EXPECT_NEAR(fixed->direction().x, 0.5f, 1e-5f);
    // Lifting the finger while still off centre shows that the release itself resets the direction
    // and the handle.
    release(0, fixedCentre + Vec2{40, 0});
    EXPECT_EQ(fixed->direction(), Vec2(0, 0));
    EXPECT_EQ(fixed->handle->anchoredPosition, Vec2(0, 0));
    EXPECT_TRUE(fixed->background->gameObject().activeInHierarchy());
}

// The dead zone tests the length of the offset, not each axis: (0.12, 0.12) is about 0.17 long and
// gives zero at 0.2. Beyond it nothing is rescaled, so 0.25 stays 0.25 instead of starting again
// from zero at the edge.
TEST_F(JoystickTest, DeadZoneGivesExactZeroAndPassesLargerOffsetsUnchanged) {
    fixed->deadZone = 0.2f;
    struct Case {
        Vec2 offsetRadii;
        Vec2 expected;
    } cases[] = {
        {{0, 0}, {0, 0}},         {{0.1f, 0}, {0, 0}},      {{0, -0.19f}, {0, 0}},
        {{0.12f, 0.12f}, {0, 0}}, {{0.25f, 0}, {0.25f, 0}}, {{-0.3f, 0.4f}, {-0.3f, 0.4f}},
        {{0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        press(0, fixedCentre + c.offsetRadii * 80);
        Vec2 d = fixed->direction();
        if (c.expected == Vec2{}) {
            EXPECT_EQ(d, Vec2(0, 0)) << c.offsetRadii.x << "," << c.offsetRadii.y;
        } else {
            EXPECT_NEAR(d.x, c.expected.x, 1e-4f);
            EXPECT_NEAR(d.y, c.expected.y, 1e-4f);
        }
        // Ends the touch so that the next case begins with a fresh press of finger 0.
        release(0, fixedCentre);
    }
}

TEST_F(JoystickTest, FarFingersAreCutToLengthOneInTheirDirection) {
    fixed->handleRange = 0.5f;
    for (float angle = 0; angle < 360; angle += 22.5f) {
        Vec2 dir = Vec2::fromAngleDeg(angle);
        // The press has to land on the base to take the stick; 500 units out would miss it, so the
        // finger goes there by dragging.
        press(0, fixedCentre + dir * 40);
        drag(0, fixedCentre + dir * 500);  // the finger may leave the stick's area
        Vec2 d = fixed->direction();
        // The upper limit has no tolerance: rounding may leave the length a hair below one, but
        // not above it.
        EXPECT_LE(d.length(), 1.0f) << angle;
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f) << angle;
        EXPECT_NEAR(Vec2::dot(d, dir), 1.0f, 1e-4f) << angle;
        // Handle at direction * radius * handleRange.
        EXPECT_NEAR(fixed->handle->anchoredPosition.x, d.x * 80 * 0.5f, 1e-3f);
        // Several reads in a frame agree.
        EXPECT_EQ(fixed->direction(), d);
        release(0, fixedCentre);
    }
}

TEST_F(JoystickTest,
       DynamicBaseAppearsUnderTheFingerFollowsBeyondThresholdAndSwapsWithPlaceholder) {
    dyn->moveThreshold = 1;
    EXPECT_FALSE(dyn->background->gameObject().activeSelf()) << "base hidden at start";
    EXPECT_TRUE(placeholder->activeSelf());
    EXPECT_EQ(dyn->placeholder(), placeholder);

    const Vec2 start{300, 250};
    press(3, start);
    EXPECT_TRUE(dyn->background->gameObject().activeSelf());
    EXPECT_FALSE(placeholder->activeSelf());
    EXPECT_NEAR(dynBaseCentre().x, start.x, 1e-3f);
    EXPECT_NEAR(dynBaseCentre().y, start.y, 1e-3f);
    // The base centres itself on the press, so the offset starts at zero wherever the finger
    // lands.
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));

    drag(3, start + Vec2{0, 40});  // half a radius: the base stays
    EXPECT_NEAR(dyn->direction().y, 0.5f, 1e-5f);
    EXPECT_NEAR(dynBaseCentre().y, start.y, 1e-3f);

    drag(3, start + Vec2{240, 0});  // three radii: the base follows to one radius behind
    EXPECT_NEAR(dyn->direction().x, 1.0f, 1e-5f);
    EXPECT_LE(dyn->direction().length(), 1.0f);
    // The finger is at x = 540, which puts the base centre at 460.
    EXPECT_NEAR(dynBaseCentre().x, start.x + 240 - 80, 1e-2f);

    release(3, start + Vec2{240, 0});
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));
    EXPECT_FALSE(dyn->background->gameObject().activeSelf());
    EXPECT_TRUE(placeholder->activeSelf());
}

TEST_F(JoystickTest, AFingerAlreadyDownWhenTheStickStartsShowsItsBase) {
    // Input is applied before new components start: the press reaches the stick first.
    GameObject& late =
        ui::makeDynamicJoystick(canvas, "Late", Place::at({0, 1}, {800, -300}, {300, 300}), 160);
    // A top-left pivot makes the area extend right and down from its position, which brings the
    // press at (900, 300) inside it.
    late.getComponent<RectTransform>()->pivot = {0, 1};
    auto* j = late.getComponent<DynamicJoystick>();
    press(5, {900, 300});
    EXPECT_TRUE(j->isTouched());
    EXPECT_TRUE(j->background->gameObject().activeSelf());
    // The late stick switches the same placeholder as the fixture's stick, although it is not
    // passed in here.
    EXPECT_FALSE(placeholder->activeSelf());
    release(5, {900, 300});
    EXPECT_FALSE(j->background->gameObject().activeSelf());
    EXPECT_TRUE(placeholder->activeSelf());
}

TEST_F(JoystickTest, EachStickFollowsOnlyTheFingerThatTookIt) {
    press(0, fixedCentre + Vec2{0, 40});
    press(1, fixedCentre + Vec2{-60, 0});  // a second finger on the same stick
    // Finger 1 would have given (-0.75, 0), so an unchanged 0.5 shows it was ignored.
    EXPECT_NEAR(fixed->direction().y, 0.5f, 1e-5f);
    press(2, {200, 200});  // a third on the movement stick
    drag(2, {200, 280});
    EXPECT_NEAR(dyn->direction().y, 1.0f, 1e-5f);
    EXPECT_NEAR(fixed->direction().y, 0.5f, 1e-5f);
    // The ignored finger still counts as a touch.
    EXPECT_EQ(Input::touchCount(), 3);
    // Lifting a finger that does not hold the stick must not reset it.
    release(1, fixedCentre);
    EXPECT_NEAR(fixed->direction().y, 0.5f, 1e-5f);
}

TEST_F(JoystickTest, AControlOverTheStickAreaTakesThePress) {
    GameObject& b = ui::makeButton(canvas, "Pausa", Place::at({0, 0}, {100, 600}, {120, 80}), "II");
    int clicks = 0;
    b.getComponent<Button>()->onClick.subscribe(this, [&] { ++clicks; });
    press(0, {160, 640});
    EXPECT_FALSE(dyn->isTouched());
    EXPECT_TRUE(placeholder->activeSelf());
    // Stops the test here if the touch is missing, since the next line dereferences it.
    ASSERT_NE(Input::touchById(0), nullptr);
    EXPECT_TRUE(Input::touchById(0)->overUi);
    release(0, {160, 640});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, KeyboardPadAndBotDriveTheSameSticks) {
    Input::injectKey(Key::W, true);
    Input::injectKey(Key::D, true);
    Input::injectKey(Key::Left, true);
    // Injected keys are read back only after a frame has run.
    frame();
    // W and D together make (1, 1), which is cut to length one: about 0.707 on each axis.
    EXPECT_NEAR(dyn->direction().x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(dyn->direction().y, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(fixed->direction(), Vec2(-1, 0));
    EXPECT_FALSE(dyn->background->gameObject().activeSelf()) << "keys do not show the dynamic base";
    Input::injectKey(Key::W, false);
    Input::injectKey(Key::D, false);
    Input::injectKey(Key::Left, false);
    // The left pair feeds the dynamic stick and the right pair the fixed one; 0.05 is under the
    // 0.1 dead zone set below, while (0.6, 0.8) has length one and passes whole.
    Input::injectGamepad({0, -0.05f}, {0.6f, 0.8f}, false);
    fixed->deadZone = 0.1f;
    dyn->deadZone = 0.1f;
    frame();
    EXPECT_EQ(dyn->direction(), Vec2(0, 0)) << "inside the dead zone";
    EXPECT_NEAR(fixed->direction().y, 0.8f, 1e-5f);

    // The bot's override beats everything and keeps the contract.
    dyn->setOverride(Vec2{3, 4});
    // (3, 4) has length 5, so x becomes 3 / 5 = 0.6.
    EXPECT_NEAR(dyn->direction().x, 0.6f, 1e-5f);
    EXPECT_LE(dyn->direction().length(), 1.0f);
    // The dead zone applies to overrides too.
    dyn->setOverride(Vec2{0.05f, 0});
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));
    dyn->setOverride(std::nullopt);
    EXPECT_EQ(dyn->direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, DashKeyAndExtraTouchesCountAsFingers) {
    EXPECT_EQ(Input::touchCount(), 0);
    Input::injectKey(Key::Space, true);
    frame();
    EXPECT_EQ(Input::touchCount(), 2) << "Space alone is the second finger of a keyboard player";
    press(0, {200, 200});
    // Space adds one finger to the real touches, with a total of at least two: one touch gives 2
    // and two touches give 3.
    EXPECT_EQ(Input::touchCount(), 2);
    press(1, {900, 600});
    EXPECT_EQ(Input::touchCount(), 3);
    Input::injectKey(Key::Space, false);
    release(0, {200, 200});
    frame();
    // Only finger 1 is still down.
    EXPECT_EQ(Input::touchCount(), 1);
    Input::setExtraTouches(1);
    EXPECT_EQ(Input::touchCount(), 2);
    Input::injectGamepad({}, {}, true);
    frame();
    // One real touch, one extra touch and the gamepad's button add up to three.
    EXPECT_EQ(Input::touchCount(), 3);
}

}  // namespace
}  // namespace lapida
