/*
 * Maps canvas rectangles to pixels and fills them with a plain colour or a sprite. An override
 * name takes the place of the image's own sprite, and with neither set the rectangle is filled.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Painter.h"

namespace lapida {

PixelRect toPixels(const UiRect& r) {
    const ScreenMetrics& m = Screen::metrics();
    // Canvas y grows upwards, so the top-left pixel comes from the upper edge, r.y + r.h.
    Vec2 tl = m.canvasToPixel({r.x, r.y + r.h});
    return {tl.x, tl.y, r.w * m.scale, r.h * m.scale};
}

void Image::draw(Painter& p, const UiRect& r, const UiXform& x) {
    Color c = drawColor();
    if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
    PixelRect pr = toPixels(r);
    const std::string& name = override_.empty() ? sprite_ : override_;
    if (name.empty()) {
        p.fill(pr, c);
        return;
    }
    const SpriteFrame& f = p.sprite(name);
    if (preserveAspect && f.width > 0 && f.height > 0) {
        // The smaller ratio fits both sides: a 100 x 50 sprite in a 200 x 200 area gets k = 2 and
        // is drawn 200 x 100, 50 pixels down.
        float k = std::min(pr.w / f.width, pr.h / f.height);
        float w = f.width * k, h = f.height * k;
        pr = {pr.x + (pr.w - w) / 2, pr.y + (pr.h - h) / 2, w, h};
    }
    if (type == ImageType::Sliced && f.meta.slice > 0) {
        // The smaller axis scale sizes the borders, without its sign: a scale of (2, -0.5) gives
        // 0.5.
        float s = std::min(std::fabs(x.scale.x), std::fabs(x.scale.y));
        p.sliced(f, pr, f.meta.slice * sliceScale * s * p.screen().scale, c);
    } else {
        // A negative scale mirrors the sprite on that axis.
        p.sprite(f, pr, c, x.scale.x < 0, x.scale.y < 0);
    }
}

}  // namespace lapida
