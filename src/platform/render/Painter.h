#pragma once
// Drawing in pixels for one frame: textured quads collected into batches and sent with
// SDL_RenderGeometry whenever the texture or the clip rectangle changes. On SDL's software
// renderer each quad goes out as one SDL_RenderCopyEx instead: its blitter rotates and scales a
// rectangle several times faster than it rasterises two triangles. World and interface layers
// draw through it; it never reads game objects.
#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Fonts.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteAtlas.h"

namespace lapida {

class TextCache;

/// Vertex and index space a painter fills; kept by its owner so frames allocate nothing.
struct DrawBuffers {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

struct DrawStats {
    int sprites = 0;   ///< world sprites drawn
    int culled = 0;    ///< world sprites skipped as off-screen
    int quads = 0;     ///< textured quads of every kind
    int batches = 0;   ///< geometry submissions
    int texts = 0;     ///< text blocks drawn
    int vertices = 0;  ///< vertices sent in geometry batches
    int chunks = 0;    ///< cached pictures of the static map copied
};

class Painter {
  public:
    /// `batchAsGpu` draws through geometry batches even on the software renderer (which
    /// otherwise copies each quad, its fastest way), to count what the GPU path would send.
    Painter(SDL_Renderer* renderer, SpriteAtlas& atlas, TextCache& texts,
            const ScreenMetrics& screen, DrawBuffers& buffers, bool batchAsGpu = false);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    const ScreenMetrics& screen() const { return screen_; }
    SpriteAtlas& atlas() { return atlas_; }
    /// The sprite by name (a placeholder when unknown).
    const SpriteFrame& sprite(std::string_view name) { return atlas_.get(name); }

    /// A quad with corners in pixels (top-left, top-right, bottom-right, bottom-left of the
    /// image) showing the part (fu0, fv0)-(fu1, fv1) of the sprite, as fractions of it.
    void quad(const SpriteFrame& f, const Vec2 (&corners)[4], Color c, float fu0 = 0, float fv0 = 0,
              float fu1 = 1, float fv1 = 1);
    void sprite(const SpriteFrame& f, const PixelRect& r, Color c, bool flipX = false,
                bool flipY = false);
    /// Nine-slice: corners keep `border` pixels on screen (shrunk when the rect is smaller),
    /// edges and centre stretch.
    void sliced(const SpriteFrame& f, const PixelRect& r, float border, Color c);
    void fill(const PixelRect& r, Color c);
    void line(Vec2 a, Vec2 b, float width, Color c);

    /// A block of text placed inside `r` by `align`, scaled by `stretch`; returns where it went.
    PixelRect text(const TextLayoutKey& key, const PixelRect& r, TextAlign align, Color c,
                   Vec2 stretch = {1, 1});

    /// Clips what follows to `r` (nullptr: no clipping).
    void setClip(const PixelRect* r);
    /// Sets the last clip again (after drawing into another target).
    void reapplyClip();
    /// Sends what is collected.
    void flush();

    DrawStats stats;

  private:
    void use(SDL_Texture* t);
    void push(const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color col);
    void copy(SDL_Texture* t, const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color col);

    SDL_Renderer* renderer_;
    SpriteAtlas& atlas_;
    TextCache& texts_;
    ScreenMetrics screen_;
    SDL_Texture* texture_ = nullptr;
    PixelRect clip_{};
    bool clipped_ = false;
    bool software_ = false;
    std::vector<SDL_Vertex>& verts_;
    std::vector<int>& indices_;
};

/// SDL's software renderer: filtered scaling costs it far more than it gains, so textures made for
/// it sample the nearest pixel.
inline SDL_ScaleMode scaleModeFor(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        return SDL_ScaleModeNearest;
    return SDL_ScaleModeLinear;
}

inline SDL_Color toSdl(Color c) {
    auto b = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

/// Component-wise product (a tint applied to a colour).
inline Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace lapida
