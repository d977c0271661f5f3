#pragma once
// A tiny anti-aliased rasteriser for baking sprites at start-up. Shapes are signed-distance
// functions sampled at pixel centres, so edges get one pixel of smooth coverage.
// Coordinates are in pixels with (0, 0) the top-left corner of the image and y growing down;
// angles are radians, positive turning from +x toward +y (clockwise on screen).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "content/art/Image.h"

namespace lapida::art {

struct Vec {
    float x = 0, y = 0;
};

/// What a shape is filled with: a solid colour or a two-colour gradient.
class Paint {
  public:
    Paint(Color c);  // implicit on purpose: a plain colour is the common case
    /// Linear gradient: `c0` at p0, `c1` at p1, clamped beyond them.
    static Paint linear(Vec p0, Color c0, Vec p1, Color c1);
    /// Radial gradient: `inner` at the centre, `outer` from `radius` on.
    static Paint radial(Vec centre, float radius, Color inner, Color outer);

    /// Premultiplied colour (0..1 per channel) at a point.
    void sample(float x, float y, float out[4]) const;

  private:
    enum class Kind { Solid, Linear, Radial };
    Kind kind_ = Kind::Solid;
    float c0_[4]{}, c1_[4]{};
    Vec p0_{}, p1_{};
    float radius_ = 1;
};

/// How new paint combines with what is already on the canvas.
enum class Blend {
    Over,    ///< normal painting
    Atop,    ///< paint only where the canvas already has alpha (details inside a silhouette)
    Behind,  ///< paint only where the canvas is still transparent (shadows, outlines)
    Erase,   ///< cut the shape out of the canvas
    Add,     ///< brighten (glows, sparks)
};

/// A float, premultiplied RGBA drawing surface; `toImage()` turns it into an `Image`.
class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return w_; }
    int height() const { return h_; }

    /// Blend mode for every following draw call.
    void setBlend(Blend b) { blend_ = b; }
    Blend blend() const { return blend_; }

    void fill(const Paint& p);
    void circle(float cx, float cy, float r, const Paint& p);
    void ellipse(float cx, float cy, float rx, float ry, const Paint& p, float angle = 0);
    /// Rectangle with top-left (x, y), optional corner radius, rotated about its centre.
    void rect(float x, float y, float w, float h, const Paint& p, float radius = 0,
              float angle = 0);
    /// Rectangle given by its centre, size and rotation.
    void rectCentered(float cx, float cy, float w, float h, const Paint& p, float radius = 0,
                      float angle = 0);
    /// Segment with round caps, `thickness` pixels wide.
    void line(float x0, float y0, float x1, float y1, float thickness, const Paint& p);
    /// Open polyline of round-capped segments.
    void polyline(std::initializer_list<Vec> pts, float thickness, const Paint& p);
    void ring(float cx, float cy, float r, float thickness, const Paint& p);
    /// Ring segment from angle a0 to a1 (a1 > a0), round ends.
    void arc(float cx, float cy, float r, float thickness, float a0, float a1, const Paint& p);
    /// Filled polygon (any winding, even-odd for self-intersections).
    void polygon(const std::vector<Vec>& pts, const Paint& p);
    void polygon(std::initializer_list<Vec> pts, const Paint& p);
    /// Any shape given by its signed distance in pixels (negative inside), evaluated inside
    /// the box (x0, y0)-(x1, y1).
    void shape(float x0, float y0, float x1, float y1, const Paint& p,
               const std::function<float(float, float)>& sdf);
    /// Blends one pixel with coverage `cov` (0..1); outside the canvas it does nothing.
    void plot(int x, int y, Color c, float cov = 1);

    /// Draws `other` over (or by the current blend mode onto) this canvas at offset (x, y).
    void draw(const Canvas& other, int x, int y);

    /// Adds an outline `width` pixels wide around everything drawn so far (behind it).
    void outline(Color c, float width);
    /// Adds a blurred, offset copy of the silhouette behind everything drawn so far.
    void dropShadow(float dx, float dy, float blur, Color c);
    /// Multiplies the alpha of every pixel by `f`.
    void multiplyAlpha(float f);

    /// Premultiplied pixel access for per-pixel effects (textures, noise).
    float* px(int x, int y) { return &data_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    const float* px(int x, int y) const { return &data_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    /// Writes an opaque colour (or any colour, replacing what was there).
    void setPixel(int x, int y, Color c);

    Image toImage() const;

  private:
    template <class Sdf>
    void cover(float x0, float y0, float x1, float y1, const Paint& p, Sdf&& sdf);
    void blendPixel(float* d, const float s[4], float cov);
    std::vector<float> alphaMap() const;

    int w_, h_;
    Blend blend_ = Blend::Over;
    std::vector<float> data_;
};

/// Deterministic hash of a lattice point to [0, 1).
float hash01(int x, int y, uint32_t seed);
/// Smooth value noise in [0, 1) that repeats every `period` units on both axes
/// (so tiles built from it are seamless).
float valueNoise(float x, float y, int period, uint32_t seed);
/// Sum of `octaves` value-noise layers, each twice as fine, in [0, 1).
float fbm(float x, float y, int period, uint32_t seed, int octaves = 3);

}  // namespace lapida::art
