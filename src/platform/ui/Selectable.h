#pragma once
// Base of the interface controls: the interactable flag and the colour of the target graphic in
// each state (normal, highlighted under the mouse, pressed, disabled), multiplied into the
// graphic's own colour so game code can still colour a button.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace lapida {

struct ColorBlock {
    Color normal{1, 1, 1, 1};
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component, public PointerHandler {
  public:
    bool interactable = true;
    ColorBlock colors;
    /// The graphic tinted by state; the Graphic on the same object when not set.
    Ref<Graphic> targetGraphic;
    /// Sprite shown by an Image target while pressed ("" = keep the sprite).
    std::string pressedSprite;

    SelectionState state() const;
    bool isPressed() const { return pressed_ > 0; }
    bool isHighlighted() const { return hovered_ || focused_; }
    /// Keyboard or gamepad focus (FocusNavigator): drawn as highlighted.
    void setFocused(bool on) { focused_ = on; }
    bool isFocused() const { return focused_; }

    void awake() override;
    void onDisable() override;
    void lateUpdate() override;

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerEnter() override { hovered_ = true; }
    void onPointerExit() override { hovered_ = false; }

  protected:
    /// Applies the state's tint now (also called every lateUpdate).
    void applyState();
    int pressed_ = 0;
    bool hovered_ = false;
    bool focused_ = false;
};

}  // namespace lapida
