/*
 * Turns a label's settings into a layout key, used both to measure and to draw. Measuring works at
 * the unscaled font size, so its result is in canvas units. Drawing uses the real pixel size and
 * passes any difference between the x and y scales as a horizontal stretch.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/render/Painter.h"

namespace lapida {

TextLayoutKey Text::layoutKey(int pixelSize, int wrapPixels) const {
    TextLayoutKey k;
    fillLayoutKey(k, pixelSize, wrapPixels);
    return k;
}

void Text::fillLayoutKey(TextLayoutKey& k, int pixelSize, int wrapPixels) const {
    if (k.text != text_) k.text = text_;  // keeps the buffer
    k.style = style_;
    k.pixelSize = pixelSize;
    k.strikethrough = strike_;
    k.wrapWidth = wrapPixels;
    k.hAlign = horizontalPart(align_);
}

Vec2 Text::preferredSize(float width) const {
    int px = std::max(1, static_cast<int>(std::lround(fontSize_)));
    return Fonts::shared().measure(layoutKey(px, width > 0 ? static_cast<int>(width) : 0));
}

void Text::draw(Painter& p, const UiRect& r, const UiXform& x) {
    Color c = drawColor();
    if (text_.empty() || c.a <= 0) return;
    const float sy = std::fabs(x.scale.y), sx = std::fabs(x.scale.x);
    if (sy <= 0 || sx <= 0) return;
    const float screen = p.screen().scale;
    // The vertical scale sets the glyph size: font size 24 at scale 0.5 on a screen scale of 2
    // gives 24 pixels.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize_ * sy * screen)));
    PixelRect pr = toPixels(r);
    // Wrapping happens before the horizontal stretch, so wrap at the unstretched width.
    const float stretch = sx / sy;
    // With 300 pixels and stretch 1.5, lines wrap at 200. The minimum is 1 because 0 means no
    // wrapping.
    const int wrapPx = wrap_ ? std::max(1, static_cast<int>(std::floor(pr.w / stretch))) : 0;
    fillLayoutKey(drawKey_, px, wrapPx);
    p.text(drawKey_, pr, align_, c, {stretch, 1});
}

}  // namespace lapida
