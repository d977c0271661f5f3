/*
 * Implements the colour arithmetic and the pixel operations on straight-alpha images. Float
 * results pass through one rounding helper on their way back to bytes. Drawing one image onto
 * another clips to the target, while direct pixel access does not check bounds, so the loops here
 * do it first.
 */
#include "content/art/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lapida::art {

namespace {
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}
}  // namespace

Color Color::fade(float f) const {
    return {r, g, b, toByte(a * std::clamp(f, 0.0f, 1.0f))};
}

Color Color::shade(float f) const {
    if (f <= 1.0f) return {toByte(r * f), toByte(g * f), toByte(b * f), a};
    // Above 1 the excess is the share of the way to white, complete at 2. With f = 1.25 a channel
    // of 100 becomes 100 + 155 * 0.25 = 138.75, stored as 139.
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
            // An opaque source or a fully transparent target needs no mixing, so the source pixel
            // is stored as it is.
            if (s.a == 255 || d.a == 0) {
                set(dx, dy, s);
                continue;
            }
            const float sa = s.a / 255.0f, da = d.a / 255.0f;
            // Coverage of both layers together. It is above zero because a source alpha of 0 was
            // skipped earlier, so the division below is defined.
            const float oa = sa + da * (1 - sa);
            auto ch = [&](uint8_t sc, uint8_t dc) {
                return toByte((sc * sa + dc * da * (1 - sa)) / oa);
            };
            set(dx, dy, {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), toByte(oa * 255)});
        }
    }
}

void Image::copy(const Image& src, int x, int y) {
    // Clips the columns once for all rows. With x = -3, x0 is 0 and each row is read from source
    // pixel x0 - x = 3.
    const int x0 = std::max(0, x), x1 = std::min(width, x + src.width);
    if (x1 <= x0) return;
    for (int sy = 0; sy < src.height; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= height) continue;
        std::memcpy(&rgba[(static_cast<size_t>(dy) * width + x0) * 4],
                    &src.rgba[(static_cast<size_t>(sy) * src.width + (x0 - x)) * 4],
                    static_cast<size_t>(x1 - x0) * 4);
    }
}

Image flippedX(const Image& img) {
    Image out(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.set(img.width - 1 - x, y, img.at(x, y));
    return out;
}

Image halfSize(const Image& img) {
    // Integer division drops the last column or row of an odd-sized image.
    Image out(img.width / 2, img.height / 2);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                const Color c = img.at(2 * x + (k & 1), 2 * y + (k >> 1));
                // Weighting by alpha keeps the hidden colour of transparent pixels from darkening
                // edges. Two opaque pixels with red 200 and two clear ones give 400 / 2 = 200 at
                // alpha 2 * 255 / 4 = 127.5, stored as 128.
                const float w = c.a / 255.0f;
                r += c.r * w;
                g += c.g * w;
                b += c.b * w;
                a += w;
            }
            // A fully clear block would divide by zero; it keeps the transparent fill.
            if (a > 0)
                out.set(x, y, {toByte(r / a), toByte(g / a), toByte(b / a), toByte(a * 255 / 4)});
        }
    return out;
}

}  // namespace lapida::art
