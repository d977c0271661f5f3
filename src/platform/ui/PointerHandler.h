#pragma once
// What an interface component implements to receive pointer (touch or mouse) events.
//
// A press goes to the top-most object under it that is a raycast target (an Image, or a Text with
// raycastTarget) or a handler that catches presses over its whole rectangle (the sticks). The
// first enabled handler on that object or its ancestors gets the press and, for that pointer,
// every drag and the release; a press on a target without any handler is simply swallowed (a
// panel shields what lies under it). A click is a release over the handler that took the press.
#include "platform/engine/Math.h"

namespace lapida {

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;       ///< canvas units
    Vec2 pressPosition;  ///< where the press began
    bool isMouse = false;
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    virtual void onPointerClick(const PointerEventData&) {}
    /// The mouse (no button held) came over / left the handler.
    virtual void onPointerEnter() {}
    virtual void onPointerExit() {}
    /// Presses anywhere in the object's rectangle hit it, graphic or not.
    virtual bool catchesPointerOverRect() const { return false; }
};

}  // namespace lapida
