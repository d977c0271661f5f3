#pragma once
// Arranges the active children of its object in a row (HorizontalLayout) or a column
// (VerticalLayout), top-left first, inside the padding. A child's size along each axis is its
// preferred size when the group controls that axis (LayoutSize, else a Text's own size, else its
// current size) and its current size otherwise; forced expansion shares leftover space. With
// fitContent the group's own rectangle is resized to hold its children.
// The layout runs every frame before drawing and before pointer hit tests (UiSystem).
#include "platform/engine/Component.h"
#include "platform/render/Fonts.h"

namespace lapida {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

enum class LayoutAxis { Horizontal, Vertical };

class LayoutGroup : public Component {
  public:
    explicit LayoutGroup(LayoutAxis axis = LayoutAxis::Horizontal) : axis(axis) {}

    LayoutAxis axis;
    Padding padding;
    float spacing = 0;
    TextAlign childAlignment = TextAlign::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool fitContent = false;

    /// Places the children now.
    void layout();
};

class HorizontalLayout : public LayoutGroup {
  public:
    HorizontalLayout() : LayoutGroup(LayoutAxis::Horizontal) {}
};

class VerticalLayout : public LayoutGroup {
  public:
    VerticalLayout() : LayoutGroup(LayoutAxis::Vertical) {}
};

/// Clips the drawing and the pointer hits of its object's children to its rectangle.
class RectMask : public Component {};

}  // namespace lapida
