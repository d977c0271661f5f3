/*
 * Derives one visual state from the interactable flag, press count, hover and focus, and pushes it
 * to the target graphic as a tint and optional sprite. Pointer presses, releases and disabling
 * apply it at once. Hover and focus changes only set flags, which lateUpdate() picks up.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"

namespace lapida {

void Selectable::awake() {
    if (!targetGraphic)
        if (auto* g = getComponent<Graphic>()) targetGraphic = Ref<Graphic>(g);
}

SelectionState Selectable::state() const {
    // The order sets the priority: disabled hides a press, and a press hides hover or focus.
    if (!interactable) return SelectionState::Disabled;
    if (pressed_ > 0) return SelectionState::Pressed;
    if (hovered_ || focused_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::applyState() {
    // A graphic added after the control (made at run time) is picked up here.
    if (!targetGraphic)
        if (auto* found = getComponent<Graphic>()) targetGraphic = Ref<Graphic>(found);
    Graphic* g = targetGraphic.get();
    if (!g) return;
    SelectionState s = state();
    switch (s) {
        case SelectionState::Normal:
            g->setTint(colors.normal);
            break;
        case SelectionState::Highlighted:
            g->setTint(colors.highlighted);
            break;
        case SelectionState::Pressed:
            g->setTint(colors.pressed);
            break;
        case SelectionState::Disabled:
            g->setTint(colors.disabled);
            break;
    }
    // Any state but Pressed clears the override. Targets that aren't an Image get only the tint.
    if (!pressedSprite.empty())
        if (auto* img = dynamic_cast<Image*>(g))
            img->setSpriteOverride(s == SelectionState::Pressed ? pressedSprite : "");
}

void Selectable::onDisable() {
    pressed_ = 0;
    hovered_ = false;
    applyState();
}

void Selectable::lateUpdate() {
    applyState();
}

void Selectable::onPointerDown(const PointerEventData&) {
    // A count, not a flag: with two pointers down, one release leaves 1 and the control stays
    // pressed.
    ++pressed_;
    applyState();
}

void Selectable::onPointerUp(const PointerEventData&) {
    // onDisable() zeroes the count, so a release arriving later must not take it below zero.
    if (pressed_ > 0) --pressed_;
    applyState();
}

}  // namespace lapida
