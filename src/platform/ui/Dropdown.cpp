/*
 * Keeps an index into options and shows it as a caption and, while open, as a list of buttons on a
 * separate canvas. show() builds that list from scratch and hide() destroys it, so list_ is both
 * the open flag and the handle for tearing it down. Choosing an item runs setValue() and then
 * hide(). Because options is public, lateUpdate() refreshes the caption to pick up direct edits.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFactory.h"

namespace lapida {
namespace {

// Covers the screen behind an open list: a press outside the list closes it.
class DropdownBlocker : public Component, public PointerHandler {
  public:
    Ref<Dropdown> owner;
    void onPointerDown(const PointerEventData&) override {
        if (Dropdown* d = owner.get()) d->hide();
    }
};

}  // namespace

// With three options, 7 becomes 2 and -1 becomes 0. The empty case is handled apart because
// std::clamp needs an upper bound that is not below the lower one.
int Dropdown::clampValue(int v) const {
    if (options.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::setValueWithoutNotify(int v) {
    value_ = clampValue(v);
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    // The comparison uses the clamped value: with three options and value 2, setValue(9) stays at
    // 2 and raises nothing.
    int before = value_;
    value_ = clampValue(v);
    refreshShownValue();
    if (value_ != before) onValueChanged.invoke(value_);
}

void Dropdown::setOptions(std::vector<std::string> o) {
    options = std::move(o);
    // The old index may lie past the end of a shorter list. It moves inside without raising
    // onValueChanged.
    value_ = clampValue(value_);
    refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& o) {
    options.insert(options.end(), o.begin(), o.end());
    refreshShownValue();
}

void Dropdown::clearOptions() {
    options.clear();
    value_ = 0;
    refreshShownValue();
}

void Dropdown::refreshShownValue() {
    if (Text* t = captionText.get()) {
        int v = clampValue(value_);
        // With no options v is 0, the test 0 < 0 fails, and the caption becomes empty.
        t->setText(v < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(v)]
                                                        : std::string());
    }
}

void Dropdown::lateUpdate() {
    Selectable::lateUpdate();
    refreshShownValue();
    // Closes a list whose control was made non-interactable while it was open.
    if (list_ && !interactable) hide();
}

void Dropdown::onPointerClick(const PointerEventData&) {
    if (!interactable) return;
    if (isExpanded())
        hide();
    else
        show();
}

void Dropdown::show() {
    if (list_ || options.empty() || !interactable || !isActiveAndEnabled()) return;
    RectTransform* own = getComponent<RectTransform>();
    if (!own) return;
    const UiRect r = own->canvasRect();
    Engine& engine = gameObject().engine();

    GameObject& root = ui::makeCanvas(engine, "Dropdown List", 30000);
    list_ = Ref<GameObject>(&root);
    GameObject& blocker = ui::makeImage(root, "Blocker", ui::Place::fill(0), "", Color::clear());
    blocker.addComponent<DropdownBlocker>().owner = Ref<Dropdown>(this);

    const float pad = 6;
    // Three options at the default item height give 3 * 44 + 2 * 6 = 144 units.
    const float h = options.size() * itemHeight + 2 * pad;
    // Below the control when it fits, above otherwise.
    float bottom = r.y - h;
    // Canvas y grows upwards, so r.y is the control's lower edge. For a control at y 100 that is
    // 50 high and a list of 144, bottom starts at -44; the list goes above, at 150, if the canvas
    // is at least 294 high.
    if (bottom < 0 && r.y + r.h + h <= RectTransform::canvasBounds().h) bottom = r.y + r.h;
    // When neither side has room, the list starts at the canvas's lower edge and may cover the
    // control.
    bottom = std::max(0.0f, bottom);
    GameObject& panel =
        ui::makeImage(root, "List", ui::Place{{0, 0}, {r.x, bottom}, {r.w, h}, Vec2{0, 0}},
                      listSprite, listColor);
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Rows go down as y turns more negative: at the default height the first three sit at -6,
        // -50 and -94.
        ui::Place place{
            {0, 1}, {pad, -(pad + i * itemHeight)}, {r.w - 2 * pad, itemHeight}, Vec2{0, 1}};
        GameObject& item =
            ui::makeImage(panel, "Item " + std::to_string(i) + ": " + options[i], place, "",
                          static_cast<int>(i) == value_ ? selectedItemColor : itemColor);
        Button& b = item.addComponent<Button>();
        b.colors.highlighted = {1, 1, 1, 1};
        GameObject& label = ui::makeText(item, "Item Label", ui::Place::fill(0), options[i],
                                         listFontSize, TextAlign::MiddleLeft, itemTextColor);
        label.getComponent<RectTransform>()->stretch(14, 0, 8, 0);
        label.getComponent<Text>()->setWrap(false);
        const int index = static_cast<int>(i);
        // The index is captured by value because the loop variable is gone when the click comes.
        // The value is set before hiding, so onValueChanged handlers run while the list still
        // exists.
        b.onClick.subscribe(*this, [this, index] {
            setValue(index);
            hide();
        });
    }
}

void Dropdown::hide() {
    GameObject* l = list_.get();
    // Cleared before the teardown, so isExpanded() is already false and a nested hide() returns
    // early instead of destroying the list twice.
    list_.reset();
    if (!l) return;
    l->setActive(false);
    l->engine().destroy(l);
}

// The list hangs on its own canvas, not under this control, so disabling the control would not
// take it along.
void Dropdown::onDisable() {
    hide();
    Selectable::onDisable();
}

void Dropdown::onDestroy() {
    hide();
}

}  // namespace lapida
