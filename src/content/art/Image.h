#pragma once
// A baked sprite: plain pixels, no engine types, so the render layer can upload it as it likes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lapida::art {

/// An 8-bit colour with straight (not premultiplied) alpha.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}

    /// The same colour with its alpha multiplied by `f` (0..1).
    Color fade(float f) const;
    /// Multiplies r, g, b by `f`; above 1 it moves toward white instead of overflowing.
    Color shade(float f) const;
    /// Component-wise blend, `t` = 0 gives `x`, 1 gives `y`.
    static Color lerp(Color x, Color y, float t);

    constexpr bool operator==(const Color&) const = default;
};

/// RGBA8 image. Memory layout: rows top to bottom, no row padding (pitch = 4 * width),
/// each pixel the four bytes R, G, B, A in that order in memory, straight alpha.
/// That is exactly SDL_PIXELFORMAT_RGBA32 (== ABGR8888 on little-endian machines) and the
/// byte order PNG uses, so `rgba.data()` can be handed to SDL_CreateRGBSurfaceWithFormatFrom
/// or SDL_UpdateTexture as is. Draw with SDL_BLENDMODE_BLEND.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    /// A width x height image filled with `fill` (transparent black by default).
    Image(int w, int h, Color fill = Color(0, 0, 0, 0));

    bool empty() const { return width <= 0 || height <= 0; }
    /// Bytes per row.
    int pitch() const { return width * 4; }
    /// Pixel access; coordinates must be inside the image.
    Color at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Color c) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    /// Number of pixels whose alpha is above `threshold`.
    int countOpaque(uint8_t threshold = 0) const;
    /// Copies `src` into this image with its top-left at (x, y), alpha-blended, clipped.
    void blit(const Image& src, int x, int y);
    /// Like blit but replaces the pixels (no blending): fast for opaque tiles.
    void copy(const Image& src, int x, int y);
};

/// Mirror image left-right (an actor facing -x instead of +x).
Image flippedX(const Image& img);
/// Half the width and height, each pixel the alpha-weighted mean of a 2 x 2 block.
Image halfSize(const Image& img);

}  // namespace lapida::art
