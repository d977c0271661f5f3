/*
 * Keeps two sample series and paints them as line charts. draw lays down the panel and base line,
 * then the enemies and last the points, so the points lie on top where the lines cross.
 */
#include "pickups/GraficoPartida.h"

#include <algorithm>

#include "platform/render/Painter.h"

namespace lapida {

void GraficoPartida::setMuestras(std::vector<int> puntos, std::vector<int> enemigos) {
    puntos_ = std::move(puntos);
    enemigos_ = std::move(enemigos);
}

void GraficoPartida::draw(Painter& p, const UiRect& r, const UiXform&) {
    if (r.w <= 0 || r.h <= 0) return;
    PixelRect pr = toPixels(r);
    p.fill(pr, multiply(colorFondo, tint()));
    const float margin = std::min(pr.w, pr.h) * 0.08f;
    const float x0 = pr.x + margin, x1 = pr.x + pr.w - margin;
    const float yBase = pr.y + pr.h - margin, yTop = pr.y + margin;
    const float grosor = std::max(1.5f, pr.h / 90.0f);
    p.line({x0, yBase}, {x1, yBase}, std::max(1.0f, grosor * 0.6f), multiply({1, 1, 1, 0.5f}, tint()));
    auto serie = [&](const std::vector<int>& v, Color c) {
        // One sample makes no segment, and the step width below would divide by zero.
        if (v.size() < 2) return;
        // The floor of 1 avoids dividing by zero when the whole series is 0.
        const int maxV = std::max(1, *std::max_element(v.begin(), v.end()));
        const float dx = (x1 - x0) / static_cast<float>(v.size() - 1);
        auto at = [&](std::size_t i) {
            float f = static_cast<float>(std::max(0, v[i])) / static_cast<float>(maxV);
            return Vec2{x0 + dx * static_cast<float>(i), yBase - f * (yBase - yTop)};
        };
        // Long runs have thousands of seconds: one segment per pixel column is plenty.
        const std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(v.size() / std::max(1.0f, x1 - x0)));
        Vec2 prev = at(0);
        // The bound lets the last step overshoot and be clamped to the final sample: 10 samples
        // with stride 4 draw through 0, 4, 8 and 9.
        for (std::size_t i = stride; i < v.size() + stride - 1; i += stride) {
            Vec2 cur = at(std::min(i, v.size() - 1));
            p.line(prev, cur, grosor, multiply(c, tint()));
            prev = cur;
        }
    };
    serie(enemigos_, colorEnemigos);
    serie(puntos_, colorPuntos);
}

}  // namespace lapida
