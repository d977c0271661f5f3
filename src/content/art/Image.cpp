#include "content/art/Image.h"

#include <algorithm>
#include <cmath>

namespace lapida::art {

namespace {
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

Color Color::fade(float f) const {
    return {r, g, b, toByte(a * std::clamp(f, 0.0f, 1.0f))};
}

Color Color::shade(float f) const {
    if (f <= 1.0f) return {toByte(r * f), toByte(g * f), toByte(b * f), a};
    const float t = std::min(f - 1.0f, 1.0f);
    return {toByte(r + (255 - r) * t), toByte(g + (255 - g) * t), toByte(b + (255 - b) * t), a};
}

Color Color::lerp(Color x, Color y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](uint8_t p, uint8_t q) { return toByte(p + (q - p) * t); };
    return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

Image::Image(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Color Image::at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Image::set(int x, int y, Color c) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
}

int Image::countOpaque(uint8_t threshold) const {
    int n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] > threshold ? 1 : 0;
    return n;
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= height) continue;
        for (int sx = 0; sx < src.width; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= width) continue;
            const Color s = src.at(sx, sy);
            if (s.a == 0) continue;
            const Color d = at(dx, dy);
            const float sa = s.a / 255.0f, da = d.a / 255.0f;
            const float oa = sa + da * (1 - sa);
            auto ch = [&](uint8_t sc, uint8_t dc) {
                return toByte((sc * sa + dc * da * (1 - sa)) / oa);
            };
            set(dx, dy, {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), toByte(oa * 255)});
        }
    }
}

}  // namespace lapida::art
