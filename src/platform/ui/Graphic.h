#pragma once
// Base of what an interface object shows (Image, Text): a colour with alpha, whether it takes
// pointer presses, and the tint a control (Button, Slider...) lays over it for its state.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace lapida {

class Painter;

class Graphic : public Component {
  public:
    bool raycastTarget = true;

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    /// Alpha only (fades).
    void setAlpha(float a) { color_.a = a; }

    /// Multiplied into the colour when drawn; set by the control that uses this graphic.
    void setTint(Color t) { tint_ = t; }
    Color tint() const { return tint_; }
    Color drawColor() const {
        return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    }

    /// Draws into `canvasRect` (canvas units) with `xform` the object's mapping to the canvas.
    virtual void draw(Painter& p, const UiRect& canvasRect, const UiXform& xform) = 0;

  protected:
    Color color_ = Color::white();
    Color tint_ = Color::white();
};

/// A canvas rectangle in pixels on the current screen.
PixelRect toPixels(const UiRect& r);

}  // namespace lapida
