/*
 * Fits the reference canvas into a drawable and converts positions between window points, output
 * pixels and canvas units. forOutput derives one scale and a centred viewport, and the conversions
 * read nothing else but the stored sizes. Screen holds a single shared copy, which stays in force
 * until setMetrics or reset replaces it.
 */
#include "platform/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace lapida {
namespace {
ScreenMetrics gMetrics;
}

ScreenMetrics ScreenMetrics::forOutput(int outW, int outH, int winW, int winH) {
    ScreenMetrics m;
    m.outputWidth = std::max(1, outW);
    m.outputHeight = std::max(1, outH);
    m.windowWidth = std::max(1, winW);
    m.windowHeight = std::max(1, winH);
    // The smaller ratio lets both sides fit: 1920 x 1080 gives min(1.297, 1.459) = 1.297, so the
    // picture is 1920 x 960 with 60-pixel bars above and below.
    m.scale = std::min(m.outputWidth / kReferenceWidth, m.outputHeight / kReferenceHeight);
    // Whole pixels for the picture area, so the bars have crisp edges.
    float w = std::round(kReferenceWidth * m.scale);
    float h = std::round(kReferenceHeight * m.scale);
    m.viewport = {std::floor((m.outputWidth - w) / 2), std::floor((m.outputHeight - h) / 2), w, h};
    return m;
}

Vec2 ScreenMetrics::canvasToPixel(Vec2 c) const {
    return {viewport.x + c.x * scale, viewport.y + (kReferenceHeight - c.y) * scale};
}

Vec2 ScreenMetrics::pixelToCanvas(Vec2 p) const {
    return {(p.x - viewport.x) / scale, kReferenceHeight - (p.y - viewport.y) / scale};
}

Vec2 ScreenMetrics::windowToCanvas(Vec2 pt) const {
    Vec2 px{pt.x * outputWidth / static_cast<float>(windowWidth),
            pt.y * outputHeight / static_cast<float>(windowHeight)};
    return pixelToCanvas(px);
}

const ScreenMetrics& Screen::metrics() {
    return gMetrics;
}
void Screen::setMetrics(const ScreenMetrics& m) {
    gMetrics = m;
}
void Screen::reset() {
    gMetrics = ScreenMetrics{};
}

}  // namespace lapida
