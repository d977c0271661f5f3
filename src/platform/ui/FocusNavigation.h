#pragma once
// Keyboard and gamepad in menus. A KeyboardNavigation on an interface object makes the controls
// under it reachable without a pointer: the arrow keys (or WASD), the d-pad and the left stick
// move the focus to the nearest control in that direction, Enter or the pad's A presses it, and
// Escape or the pad's B calls the scope's onBack. Only the top-most active scope (highest canvas
// sorting order, then the newest) is live, so a panel opened over a page takes the keys; controls
// whose centre is off the canvas (pages slid away) are skipped.
//
// The focus shows (a highlighted control with an outline) from the first key or pad press until
// the next touch or mouse press. A focused slider takes left and right as steps of a tenth.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Tracked.h"

namespace lapida {

class Engine;
class Painter;
class Selectable;

class KeyboardNavigation : public Component, public Tracked<KeyboardNavigation> {
  public:
    /// Escape / B while this scope is live; nothing when empty.
    std::function<void()> onBack;
    /// Focused first when the keys reach this scope; else the top-left control.
    Ref<Selectable> firstSelected;
};

class FocusNavigator {
  public:
    /// Reads this frame's keys and pad; called by the interface service after input (which
    /// calls clear() on every pointer press).
    void update(Engine& engine);
    /// The outline around the focused control (canvas drawing, after every canvas).
    void draw(Painter& painter) const;

    Selectable* focused() const { return focus_.get(); }
    /// Keyboard mode: the focus is shown.
    bool showing() const { return showing_; }
    void setFocus(Selectable* s);
    void clear();

  private:
    KeyboardNavigation* liveScope(Engine& engine) const;
    Selectable* firstIn(KeyboardNavigation& scope) const;
    Selectable* nearest(KeyboardNavigation& scope, Vec2 dir) const;
    static bool reachable(const Selectable& s);

    Ref<Selectable> focus_;
    Ref<KeyboardNavigation> scope_;
    bool showing_ = false;
    bool stickHeld_ = false;
};

}  // namespace lapida
