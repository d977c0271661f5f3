/*
 * Builds interface controls as small trees of game objects. The builders stack on each other:
 * makeImage and makeText start from makeRect, the controls start from makeImage or makeRect, and
 * apply turns a Place into RectTransform settings. Sliders, dropdowns and input fields create
 * their children first, then add the behaviour component and hand it Refs to those parts. The
 * returned reference is the root of the new control, so callers can adjust it further.
 */
#include "platform/ui/UiFactory.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace lapida::ui {

// A negative anchor.x marks a stretched place: position then holds the insets, while size and
// pivot are ignored. Place::fill(8) has anchor -1 and position (8, 8), which becomes stretch(8, 8,
// 8, 8). An anchor of 0 still counts as pinned.
void apply(RectTransform& rt, const Place& p) {
    if (p.anchor.x < 0) {
        rt.stretch(p.position.x, p.position.y, p.position.x, p.position.y);
        return;
    }
    rt.place(p.anchor, p.pivot.value_or(p.anchor), p.position, p.size);
}

GameObject& makeCanvas(Engine& engine, std::string name, int sortingOrder) {
    GameObject& o = engine.createObject(std::move(name));
    o.setLayer(5);
    o.addComponent<RectTransform>();
    o.addComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
}

GameObject& makeRect(GameObject& parent, std::string name, const Place& place) {
    GameObject& o = parent.engine().createObject(std::move(name), &parent);
    o.setLayer(5);
    apply(o.addComponent<RectTransform>(), place);
    return o;
}

GameObject& makeImage(GameObject& parent, std::string name, const Place& place, std::string sprite,
                      Color color) {
    GameObject& o = makeRect(parent, std::move(name), place);
    o.addComponent<Image>(std::move(sprite), color);
    return o;
}

GameObject& makeText(GameObject& parent, std::string name, const Place& place, std::string text,
                     float fontSize, TextAlign align, Color color) {
    GameObject& o = makeRect(parent, std::move(name), place);
    Text& t = o.addComponent<Text>(std::move(text), fontSize);
    t.setAlignment(align);
    t.setColor(color);
    return o;
}

// The image and the Button share one object and the label is its child. A press that hits the
// label still reaches the Button, because UiSystem::handlerFor climbs from the hit object through
// its parents.
GameObject& makeButton(GameObject& parent, std::string name, const Place& place, std::string label,
                       float fontSize) {
    GameObject& o = makeImage(parent, std::move(name), place, "button");
    Button& b = o.addComponent<Button>();
    b.pressedSprite = "button_pressed";
    GameObject& t = makeText(o, "Text", Place::fill(8), std::move(label), fontSize);
    t.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    return o;
}

GameObject& makeSlider(GameObject& parent, std::string name, const Place& place, float minValue,
                       float maxValue, float value) {
    GameObject& o = makeRect(parent, std::move(name), place);
    // The parts are sized from the bar's height, so the place needs a real size.y, which
    // Place::fill leaves empty. With a height of 40 the track is inset by 12 above and below,
    // leaving 16.
    const float h = place.size.y;
    GameObject& bg = makeImage(o, "Background", Place::fill(0), "", {0.12f, 0.12f, 0.16f, 1});
    bg.getComponent<RectTransform>()->stretch(0, h * 0.3f, 0, h * 0.3f);
    GameObject& fillArea = makeRect(o, "Fill Area", Place::fill(0));
    fillArea.getComponent<RectTransform>()->stretch(h * 0.25f, h * 0.3f, h * 0.25f, h * 0.3f);
    GameObject& fill = makeImage(fillArea, "Fill", Place::fill(0), "", {0.95f, 0.68f, 0.2f, 1});
    GameObject& slide = makeRect(o, "Handle Slide Area", Place::fill(0));
    // Half a handle is kept free at each end, so a handle centred on either end of this area stays
    // inside the bar. At height 40 the inset is 20 and the handle is 40 wide.
    slide.getComponent<RectTransform>()->stretch(h * 0.5f, 0, h * 0.5f, 0);
    GameObject& handle = makeImage(slide, "Handle", Place::fill(0), "stick_handle");
    RectTransform* hr = handle.getComponent<RectTransform>();
    hr->sizeDelta = {h, 0};
    Slider& s = o.addComponent<Slider>();
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.targetGraphic = Ref<Graphic>(handle.getComponent<Image>());
    s.fillRect = Ref<RectTransform>(fill.getComponent<RectTransform>());
    s.handleRect = Ref<RectTransform>(hr);
    // Applied after the range and the part references, so they are in place when the value
    // arrives. The quiet setter keeps construction from being reported as a change by the user.
    s.setValueWithoutNotify(value);
    // The whole bar takes presses, not only the thin track.
    Image& hit = o.addComponent<Image>("", Color::clear());
    (void)hit;
    return o;
}

GameObject& makeDropdown(GameObject& parent, std::string name, const Place& place,
                         std::vector<std::string> options, float fontSize) {
    GameObject& o = makeImage(parent, std::move(name), place, "button");
    GameObject& label = makeText(o, "Label", Place::fill(0), "", fontSize, TextAlign::MiddleLeft);
    label.getComponent<RectTransform>()->stretch(20, 4, 52, 4);
    // With no pivot given, the anchor (1, 0.5) is also the pivot, so the arrow's right edge sits
    // 18 units inside the dropdown's right edge.
    GameObject& arrow = makeText(o, "Arrow", Place::at({1, 0.5f}, {-18, 0}, {36, place.size.y}),
                                 "▼", fontSize * 0.8f);
    (void)arrow;
    Dropdown& d = o.addComponent<Dropdown>();
    d.captionText = Ref<Text>(label.getComponent<Text>());
    d.listFontSize = fontSize;
    // Rows follow the font but never drop below 36: size 24 gives 43.2, while size 16 would give
    // 28.8 and is raised to 36.
    d.itemHeight = std::max(36.0f, fontSize * 1.8f);
    d.setOptions(std::move(options));
    return o;
}

// Placeholder and typed text are two overlapping children with equal insets and alignment, so both
// start at the same spot. Wrapping is off in both, which keeps long content on one line.
GameObject& makeInputField(GameObject& parent, std::string name, const Place& place,
                           std::string placeholder, float fontSize) {
    GameObject& o = makeImage(parent, std::move(name), place, "panel", {0.85f, 0.87f, 0.95f, 1});
    GameObject& ph = makeText(o, "Placeholder", Place::fill(0), std::move(placeholder), fontSize,
                              TextAlign::MiddleLeft, {0.35f, 0.37f, 0.45f, 1});
    ph.getComponent<RectTransform>()->stretch(16, 4, 16, 4);
    ph.getComponent<Text>()->setFontStyle(FontStyle::Italic);
    ph.getComponent<Text>()->setWrap(false);
    GameObject& tx = makeText(o, "Text", Place::fill(0), "", fontSize, TextAlign::MiddleLeft,
                              {0.08f, 0.08f, 0.1f, 1});
    tx.getComponent<RectTransform>()->stretch(16, 4, 16, 4);
    tx.getComponent<Text>()->setWrap(false);
    InputField& f = o.addComponent<InputField>();
    f.textComponent = Ref<Text>(tx.getComponent<Text>());
    f.placeholder = Ref<Text>(ph.getComponent<Text>());
    return o;
}

}  // namespace lapida::ui
