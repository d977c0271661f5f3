#pragma once
// The rectangle of an interface object, laid out against its parent's rectangle (the whole
// reference canvas for a canvas's direct children).
//
//   anchorMin / anchorMax  fractions of the parent rectangle; equal values pin a point, different
//                          values stretch between two points
//   pivot                  fraction of the own rectangle that anchoredPosition places and that
//                          scaling keeps fixed
//   anchoredPosition       pivot offset from the anchor point (the anchor rectangle's point at
//                          `pivot`), canvas units, y up
//   sizeDelta              size beyond the anchor rectangle (equals the size when anchors pin a
//   point)
//
// The object's Transform localScale (x, y) scales the rectangle and everything inside it about the
// pivot: a bar is shortened by setting localScale x. Transform position and rotation are not used.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

/// A rectangle in canvas units: bottom-left corner, y up.
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + w, y + h}; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    UiRect intersect(const UiRect& o) const;
};

/// Maps a rectangle's own space to the canvas: p -> offset + p * scale (per axis).
struct UiXform {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    Vec2 apply(Vec2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
    Vec2 inverse(Vec2 p) const;
    /// The image of `r`, normalised (a negative scale mirrors it).
    UiRect apply(const UiRect& r) const;
    /// This mapping after scaling by `s` about `pivot` (both in this mapping's source space).
    UiXform scaledAbout(Vec2 pivot, Vec2 s) const;
};

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    /// Pins the rectangle at one anchor point with this pivot, position and size.
    void place(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size);
    /// Stretches over the parent with insets (canvas units) on each side.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    /// The rectangle in its parent's space (its own scale not applied). The parent's space is the
    /// space of the parent's own rectangle; the canvas for a top object.
    UiRect localRect() const;
    /// The rectangle's size (before scaling).
    Vec2 size() const {
        UiRect r = localRect();
        return {r.w, r.h};
    }
    /// Maps localRect() space to the canvas, own scale included; also maps the children's
    /// localRect() space.
    UiXform toCanvas() const;
    /// Where the rectangle is on the canvas, every scale applied.
    UiRect canvasRect() const;
    /// Total scale from this rectangle's space to the canvas.
    Vec2 canvasScale() const { return toCanvas().scale; }
    Vec2 pivotCanvasPosition() const;
    /// Moves (through anchoredPosition) so that the pivot lands on `p` (canvas units).
    void setPivotCanvasPosition(Vec2 p);
    /// Moves by a canvas-space displacement.
    void moveByCanvas(Vec2 d);
    bool containsCanvasPoint(Vec2 p) const { return canvasRect().contains(p); }

    /// The nearest ancestor's RectTransform, or nullptr at the top of the tree or at a canvas.
    RectTransform* parentRect() const;
    /// This object holds a Canvas: its rectangle is the whole canvas, whatever the fields say.
    bool isCanvasRoot() const;

    /// The layout rule itself: this rectangle inside `parent` (same space).
    static UiRect layout(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                         Vec2 anchoredPosition, Vec2 sizeDelta);
    /// The whole reference canvas.
    static UiRect canvasBounds();
    /// The whole screen in canvas units (a fill-screen canvas's root rectangle).
    static UiRect screenBounds();
    /// The root rectangle of the canvas on `root` (a canvas root object).
    static UiRect rootBounds(const GameObject& root);
};

}  // namespace lapida
