/*
 * Sends touches, drags, text and keys at canvas positions and checks which control reacts. A press
 * goes to the topmost graphic that accepts it, found by sorting order between canvases and by
 * sibling order within one. That control then keeps the pointer until release, which is how clicks
 * and slider drags work. Points are measured from the bottom-left of a 1480 by 740 canvas.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Slider.h"

namespace lapida {
namespace {

using ui::Place;

class PointerRoutingTest : public testing::UiFixture {
  protected:
    // Takes the centre in canvas coordinates, while `Place::centre` counts from the middle of the
    // canvas, hence the subtraction: {400, 400} becomes {-340, 30}. The handler keeps a reference
    // to `counter`, which must live as long as the button can be clicked.
    Button& button(GameObject& parent, const std::string& name, Vec2 centre, Vec2 size,
                   int& counter) {
        GameObject& o =
            ui::makeButton(parent, name, Place::centre(centre - Vec2{740, 370}, size), name);
        Button* b = o.getComponent<Button>();
        b->onClick.subscribe(this, [&counter] { ++counter; });
        return *b;
    }
};

TEST_F(PointerRoutingTest, TheTopMostControlGetsThePress) {
    int under = 0, over = 0, other = 0;
    button(canvas, "Under", {400, 400}, {200, 100}, under);
    button(canvas, "Over", {450, 400}, {200, 100}, over);  // later sibling: drawn on top
    // Under covers x 300 to 500 and Over 350 to 550, so 460 lies on both and 310 on Under alone.
    tap({460, 400});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    tap({310, 400});  // only the lower one is there
    EXPECT_EQ(under, 1);

    // Between canvases the sorting order decides, not the creation order.
    GameObject& later = ui::makeCanvas(engine, "Later", 5);
    button(later, "Later", {400, 400}, {60, 60}, other);
    // All three buttons overlap at {400, 400}. With order 10 the first canvas beats the 5 of the
    // later one, so Over gets the tap; back at 0 it loses.
    canvas.getComponent<Canvas>()->sortingOrder = 10;
    tap({400, 400});
    EXPECT_EQ(other, 0);
    EXPECT_EQ(over, 2);
    canvas.getComponent<Canvas>()->sortingOrder = 0;
    tap({400, 400});
    EXPECT_EQ(other, 1);
    EXPECT_EQ(over, 2);
}

TEST_F(PointerRoutingTest, APanelShieldsWhatLiesUnderIt) {
    int clicks = 0;
    button(canvas, "Behind", {700, 370}, {200, 100}, clicks);
    // The panel spans x 440 to 1040 and y 170 to 570, hiding the whole button. It has no click
    // handler, yet being a graphic is enough to take the press.
    GameObject& panel = ui::makeImage(canvas, "Panel", Place::centre({0, 0}, {600, 400}), "panel");
    press(0, {700, 370});
    ASSERT_NE(Input::touchById(0), nullptr);
    EXPECT_TRUE(Input::touchById(0)->overUi);
    release(0, {700, 370});
    EXPECT_EQ(clicks, 0);

    press(1, {50, 50});  // empty canvas: nobody takes it
    EXPECT_FALSE(Input::touchById(1)->overUi);
    release(1, {50, 50});

    panel.setActive(false);  // inactive objects are not hit
    tap({700, 370});
    EXPECT_EQ(clicks, 1);
    panel.setActive(true);
    panel.getComponent<Image>()->raycastTarget = false;  // nor are graphics that opt out
    tap({700, 370});
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerRoutingTest, AClickIsAReleaseOverTheButtonThatTookThePress) {
    int clicks = 0;
    Button& b = button(canvas, "B", {400, 400}, {200, 100}, clicks);
    press(0, {400, 400});
    EXPECT_TRUE(b.isPressed());
    // The button took the press, but the release is outside it, so it drops its pressed state
    // without clicking.
    release(0, {900, 600});  // slid off
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.isPressed());

    press(0, {900, 600});  // pressed elsewhere, released on it
    release(0, {400, 400});
    EXPECT_EQ(clicks, 0);

    b.interactable = false;
    press(0, {400, 400});
    EXPECT_TRUE(Input::touchById(0)->overUi) << "a disabled button still takes the press";
    release(0, {400, 400});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b.state(), SelectionState::Disabled);
    b.interactable = true;
    tap({400, 400});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, ButtonTintMultipliesTheImageColourByState) {
    int clicks = 0;
    Button& b = button(canvas, "B", {400, 400}, {200, 100}, clicks);
    Image* img = b.getComponent<Image>();
    img->setColor({0, 0.64f, 0.42f, 1});
    frame();
    EXPECT_EQ(img->drawColor(), img->color());
    b.interactable = false;
    frame();
    // The disabled tint halves the alpha and multiplies green by 0.78, giving 0.64 * 0.78 =
    // 0.4992. Only the drawn colour changes.
    EXPECT_NEAR(img->drawColor().a, 0.5f, 1e-6f);
    EXPECT_NEAR(img->drawColor().g, 0.64f * 0.78f, 1e-5f);
    EXPECT_EQ(img->color().g, 0.64f) << "the colour game code set is kept";
}

TEST_F(PointerRoutingTest, SliderFollowsTheDragAndReportsChanges) {
    GameObject& o = ui::makeSlider(canvas, "Volume", Place::centre({0, 0}, {440, 40}), 0, 1, 0.5f);
    Slider* s = o.getComponent<Slider>();
    std::vector<float> seen;
    s->onValueChanged.subscribe(this, [&](float v) { seen.push_back(v); });
    // The handle slides between 540 and 940 (half a handle in from each end).
    press(0, {540, 370});
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
    // The travel is 400 wide, so 840 gives (840 - 540) / 400 = 0.75.
    drag(0, {840, 380});
    EXPECT_NEAR(s->value(), 0.75f, 1e-5f);
    // Far beyond the control, the drag still belongs to the slider and the value stops at its
    // maximum.
    drag(0, {2000, 380});
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    release(0, {2000, 380});
    // Three changes: the press itself moved the value from 0.5 to 0, then the drags brought 0.75
    // and 1.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[1], 0.75f, 1e-5f);
    s->setValue(1.0f);  // unchanged: no event
    // Limited to the minimum, this is still a change from 1 to 0 and so makes the fourth event.
    s->setValue(-3.0f);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FLOAT_EQ(s->value(), 0.0f);
    frame();
    // The fill's right anchor follows the value as a fraction of the width; it is read after a
    // frame.
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.0f);
}

TEST_F(PointerRoutingTest, DropdownOpensAListOnTopAndChoosesAnOption) {
    GameObject& o = ui::makeDropdown(canvas, "Idioma", Place::centre({0, 100}, {240, 50}),
                                     {"Español", "English"});
    Dropdown* d = o.getComponent<Dropdown>();
    int changed = -1;
    d->onValueChanged.subscribe(this, [&](int v) { changed = v; });
    frame();
    EXPECT_EQ(d->captionText->text(), "Español");
    tap({740, 470});
    ASSERT_TRUE(d->isExpanded());
    // Items are itemHeight tall, from just under the control.
    const float top = 470 - 25 - 6;
    // One and a half item heights below the top of the list is the middle of the second item,
    // index 1.
    tap({740, top - d->itemHeight * 1.5f});
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(d->isExpanded());
    frame();
    EXPECT_EQ(d->captionText->text(), "English");

    tap({740, 470});  // open, then press outside: closes, value kept
    ASSERT_TRUE(d->isExpanded());
    // The tap falls outside both the control and its list.
    tap({100, 700});
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(d->value(), 1);
    // With two options the valid indexes are 0 and 1.
    d->setValue(7);
    EXPECT_EQ(d->value(), 1) << "kept inside the options";
}

TEST_F(PointerRoutingTest, InputFieldTakesTypedTextUntilTheEditEnds) {
    GameObject& o =
        ui::makeInputField(canvas, "Nombre", Place::centre({0, 0}, {300, 50}), "Tu nombre");
    InputField* f = o.getComponent<InputField>();
    // The limit counts code points, not bytes. "Añ" plus "oñito" makes seven characters and is cut
    // to "Añoñi", five code points that take seven bytes in UTF-8.
    f->characterLimit = 5;
    std::vector<std::string> changes, ends;
    f->onValueChanged.subscribe(this, [&](const std::string& s) { changes.push_back(s); });
    f->onEndEdit.subscribe(this, [&](const std::string& s) { ends.push_back(s); });

    Input::injectText("ignored");  // nothing is focused
    frame();
    EXPECT_EQ(f->text(), "");
    tap({740, 370});
    EXPECT_TRUE(f->isFocused());
    EXPECT_TRUE(Input::textInputActive());
    Input::injectText("Añ");
    frame();
    Input::injectText("oñito");
    frame();
    EXPECT_EQ(f->text(), "Añoñi") << "five code points";
    Input::injectKey(Key::Backspace, true);
    Input::injectKey(Key::Backspace, false);
    frame();
    // Backspace removes a whole code point; the next one takes away the two-byte "ñ" without
    // leaving half of it.
    EXPECT_EQ(f->text(), "Añoñ");
    Input::injectKey(Key::Backspace, true);
    frame();
    EXPECT_EQ(f->text(), "Año");
    // One entry for each frame that altered the text. The text injected before the field had focus
    // left no trace.
    EXPECT_EQ(changes, (std::vector<std::string>{"Añ", "Añoñi", "Añoñ", "Año"}));
    Input::injectKey(Key::Escape, true);
    frame();
    EXPECT_FALSE(Input::backPressed()) << "Escape belongs to the field while it is focused";
    EXPECT_FALSE(f->isFocused());
    // Escape ends the edit but keeps what was typed, and the end event carries it.
    EXPECT_EQ(ends, std::vector<std::string>{"Año"});

    tap({740, 370});
    press(0, {100, 100});  // a press anywhere else ends the edit
    EXPECT_FALSE(f->isFocused());
    // The end event fires for this second edit too, although nothing was typed in it.
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_FALSE(Input::textInputActive());
}

TEST_F(PointerRoutingTest, MasksAndLayoutsDecideWhereControlsAre) {
    int a = 0, b = 0;
    GameObject& view =
        ui::makeImage(canvas, "View", Place::centre({0, 0}, {300, 100}), "", {0, 0, 0, 0.2f});
    view.addComponent<RectMask>();
    GameObject& row = ui::makeRect(view, "Row", Place::at({0, 1}, {0, 0}, {10, 100}));
    auto& layout = row.addComponent<HorizontalLayout>();
    layout.spacing = 20;
    // The row starts only 10 wide; fitting the content widens it to 200 + 20 + 200 = 420. The
    // layout also sets the positions of the buttons, so the centres passed below do not matter.
    layout.fitContent = true;
    button(row, "A", {0, 0}, {200, 80}, a);
    button(row, "B", {0, 0}, {200, 80}, b);
    // Laid out: A at x 590..790, B at 810..1010; B's right half lies outside the 590..890 view.
    tap({700, 370});
    EXPECT_EQ(a, 1);
    tap({850, 370});
    EXPECT_EQ(b, 1);
    // B does reach this point, but the view ends at 890, so the mask must limit touches as well as
    // drawing.
    tap({950, 370});
    EXPECT_EQ(b, 1) << "clipped away by the mask";
    EXPECT_FLOAT_EQ(row.getComponent<RectTransform>()->sizeDelta.x, 420.0f);
}

}  // namespace
}  // namespace lapida
