#pragma once
// Where the picture goes. Everything is laid out on a fixed reference canvas of
// kReferenceWidth x kReferenceHeight units (2:1, the landscape phone shape; the menu's pages are
// 740 units apart vertically and 1500 horizontally, so one page fills the height exactly). The
// canvas is scaled uniformly into the window's drawable pixels and centred, with black bars on the
// long side (letterboxing), so a layout looks the same on every screen.
//
// Canvas units: origin at the bottom-left of the reference canvas, x right, y up. RectTransforms,
// touches handed to game code and injected test input all use them.
// Pixels: the renderer's output (drawable) pixels, origin top-left, y down. On a high-DPI screen
// there are more pixels than window points; mouse positions arrive in points.
#include "platform/engine/Math.h"

namespace lapida {

constexpr float kReferenceWidth = 1480.0f;
constexpr float kReferenceHeight = 740.0f;

/// An axis-aligned rectangle in pixels (top-left corner, y down).
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    bool intersects(const PixelRect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

struct ScreenMetrics {
    int outputWidth = static_cast<int>(kReferenceWidth);  ///< drawable pixels
    int outputHeight = static_cast<int>(kReferenceHeight);
    int windowWidth = static_cast<int>(kReferenceWidth);  ///< window points
    int windowHeight = static_cast<int>(kReferenceHeight);
    PixelRect viewport{0, 0, kReferenceWidth,
                       kReferenceHeight};  ///< the reference canvas, in pixels
    float scale = 1;                       ///< pixels per canvas unit

    /// The letterboxed layout for a drawable of outW x outH pixels in a window of winW x winH
    /// points. Sizes below one pixel are treated as one.
    static ScreenMetrics forOutput(int outW, int outH, int winW, int winH);

    /// The whole output in canvas units: the reference canvas and the bars around it (below 0 or
    /// past the reference size on the long side). What a world view or a screen-filling interface
    /// can use.
    Vec2 visibleMin() const { return pixelToCanvas({0, static_cast<float>(outputHeight)}); }
    Vec2 visibleMax() const { return pixelToCanvas({static_cast<float>(outputWidth), 0}); }

    Vec2 canvasToPixel(Vec2 canvas) const;
    Vec2 pixelToCanvas(Vec2 pixel) const;
    /// A mouse position (window points) in canvas units.
    Vec2 windowToCanvas(Vec2 point) const;
};

/// The layout of the current frame, published by the renderer; the reference layout (one canvas
/// unit per pixel, no bars) when there is no renderer.
struct Screen {
    static const ScreenMetrics& metrics();
    static void setMetrics(const ScreenMetrics& m);
    static void reset();
};

}  // namespace lapida
