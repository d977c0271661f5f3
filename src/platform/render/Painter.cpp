/*
 * Draws textured quads, text and filled rectangles in pixels on an SDL renderer. Shapes are
 * reduced to four corners with texture coordinates and go through use() and then push(), which
 * draws with the texture set last. Quads pile up in borrowed buffers until flush() sends them as
 * one batch; a change of texture or clip, a full buffer or the destructor triggers it, which keeps
 * the drawing order. In software mode push() hands each quad to copy() at once, and fill() uses
 * SDL's own rectangle fill.
 */
#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

#include "platform/render/TextCache.h"

namespace lapida {

Painter::Painter(SDL_Renderer* renderer, SpriteAtlas& atlas, TextCache& texts,
                 const ScreenMetrics& screen, DrawBuffers& buffers, bool batchAsGpu)
    : renderer_(renderer),
      atlas_(atlas),
      texts_(texts),
      screen_(screen),
      verts_(buffers.vertices),
      indices_(buffers.indices) {
    verts_.clear();
    indices_.clear();
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = !batchAsGpu && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Painter::~Painter() {
    // Sends the last batch, so the renderer and the buffers must outlive this object.
    flush();
}

void Painter::use(SDL_Texture* t) {
    if (t != texture_) {
        flush();
        texture_ = t;
    }
}

// SDL's copy takes an upright rectangle, an angle and flip flags, so these are worked out from the
// corners. The corners must form a rectangle, in the order top-left, top-right, bottom-right,
// bottom-left of the picture.
void Painter::copy(SDL_Texture* t, const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color col) {
    const Vec2 e1 = p[1] - p[0], e2 = p[3] - p[0];
    const float w = e1.length(), h = e2.length();
    if (w <= 0 || h <= 0 || !t) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    const float u0 = std::min(uv[0].x, uv[1].x), u1 = std::max(uv[0].x, uv[1].x);
    const float v0 = std::min(uv[0].y, uv[3].y), v1 = std::max(uv[0].y, uv[3].y);
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)), 0,
                 0};
    // Both edges are rounded and then subtracted: 10.4 to 20.6 becomes 10 to 21, 11 wide. At least
    // one texel is kept for very thin pieces.
    src.w = std::max(1, static_cast<int>(std::lround(u1 * tw)) - src.x);
    src.h = std::max(1, static_cast<int>(std::lround(v1 * th)) - src.y);
    int flip = SDL_FLIP_NONE;
    // The source rectangle can't run backwards, so reversed coordinates become flip flags.
    if (uv[0].x > uv[1].x) flip |= SDL_FLIP_HORIZONTAL;
    if (uv[0].y > uv[3].y) flip |= SDL_FLIP_VERTICAL;
    // Corners that wind the other way (a negative scale) mirror the image top to bottom.
    if (e1.x * e2.y - e1.y * e2.x < 0) flip ^= SDL_FLIP_VERTICAL;
    const Vec2 c = (p[0] + p[2]) * 0.5f;
    SDL_SetTextureColorMod(t, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(t, col.a);
    if (std::fabs(e1.y) < 1e-3f && std::fabs(e2.x) < 1e-3f && e1.x > 0) {
        // Upright: snap the edges, not the size, so neighbouring tiles meet without a gap (SDL
        // truncates position and size separately).
        // Halves round up on both sides of zero: a picture drawn shifted by whole pixels (the
        // cached map) rounds alike.
        auto snap = [](float v) { return std::floor(v + 0.5f); };
        const float x0 = snap(std::min(p[0].x, p[2].x)), x1 = snap(std::max(p[0].x, p[2].x));
        const float y0 = snap(std::min(p[0].y, p[2].y)), y1 = snap(std::max(p[0].y, p[2].y));
        if (x1 <= x0 || y1 <= y0) return;
        const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopyExF(renderer_, t, &src, &dst, 0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    } else {
        // SDL cuts the corner to whole pixels toward zero; down is the same on either side of it.
        const SDL_FRect dst{std::floor(c.x - w / 2), std::floor(c.y - h / 2), w, h};
        // The angle is that of the top edge, in degrees; SDL turns the picture about the
        // rectangle's centre when no pivot is given.
        SDL_RenderCopyExF(renderer_, t, &src, &dst, std::atan2(e1.y, e1.x) * kRad2Deg, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }
    ++stats.quads;
    ++stats.batches;
}

void Painter::push(const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color col) {
    if (software_) {
        copy(texture_, p, uv, col);
        return;
    }
    const int base = static_cast<int>(verts_.size());
    for (int i = 0; i < 4; ++i) verts_.push_back({{p[i].x, p[i].y}, col, {uv[i].x, uv[i].y}});
    // Two triangles sharing the diagonal: the order SDL's software path turns back into a blit.
    for (int k : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + k);
    ++stats.quads;
    // Reached after 4000 quads of four vertices; checked after a whole quad, so none is split
    // between batches.
    if (verts_.size() >= 16000) flush();
}

void Painter::flush() {
    if (indices_.empty()) return;
    if (renderer_)
        SDL_RenderGeometry(renderer_, texture_, verts_.data(), static_cast<int>(verts_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    ++stats.batches;
    stats.vertices += static_cast<int>(verts_.size());
    verts_.clear();
    indices_.clear();
}

void Painter::quad(const SpriteFrame& f, const Vec2 (&corners)[4], Color c, float fu0, float fv0,
                   float fu1, float fv1) {
    if (c.a <= 0.0f) return;
    SDL_Texture* t = atlas_.page(f.page);
    if (!t) return;
    use(t);
    // The fu and fv arguments are fractions of the frame: with u from 0.2 to 0.6, a fraction of
    // 0.25 gives 0.3. Passing them reversed mirrors the picture.
    const float du = f.u1 - f.u0, dv = f.v1 - f.v0;
    const float u0 = f.u0 + du * fu0, u1 = f.u0 + du * fu1, v0 = f.v0 + dv * fv0,
                v1 = f.v0 + dv * fv1;
    const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    push(corners, uv, toSdl(c));
}

void Painter::sprite(const SpriteFrame& f, const PixelRect& r, Color c, bool flipX, bool flipY) {
    const Vec2 p[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    quad(f, p, c, flipX ? 1.0f : 0.0f, flipY ? 1.0f : 0.0f, flipX ? 0.0f : 1.0f,
         flipY ? 0.0f : 1.0f);
}

void Painter::sliced(const SpriteFrame& f, const PixelRect& r, float border, Color c) {
    if (f.meta.slice <= 0 || border <= 0) {
        sprite(f, r, c);
        return;
    }
    // Shrink the corners evenly when the rectangle is too small for them.
    float b = std::min({border, r.w / 2, r.h / 2});
    if (b <= 0) return;
    // A slice of 8 in a frame 32 wide gives 0.25; the cap of one half stops opposite borders
    // overlapping in the texture.
    const float fx = std::min(0.5f, static_cast<float>(f.meta.slice) / f.width);
    const float fy = std::min(0.5f, static_cast<float>(f.meta.slice) / f.height);
    // A rectangle 100 wide with b = 20 is cut at 0, 20, 80 and 100 from its left edge: corners
    // keep their size, edges stretch one way and the centre both.
    const float xs[4] = {r.x, r.x + b, r.x + r.w - b, r.x + r.w};
    const float ys[4] = {r.y, r.y + b, r.y + r.h - b, r.y + r.h};
    const float us[4] = {0, fx, 1 - fx, 1};
    const float vs[4] = {0, fy, 1 - fy, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            const Vec2 p[4] = {
                {xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
            quad(f, p, c, us[i], vs[j], us[i + 1], vs[j + 1]);
        }
}

void Painter::fill(const PixelRect& r, Color c) {
    if (software_ && renderer_) {
        // The software renderer's own blended fill is far cheaper than stretching a texture.
        if (c.a <= 0) return;
        // This fill draws at once, so queued quads must go first to stay underneath.
        flush();
        SDL_Color col = toSdl(c);
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        // An opaque colour needs no blending; the mode is put back below for later translucent
        // fills.
        if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        const SDL_FRect f{r.x, r.y, r.w, r.h};
        SDL_RenderFillRectF(renderer_, &f);
        if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        ++stats.quads;
        ++stats.batches;
        return;
    }
    sprite(atlas_.white(), r, c);
}

void Painter::line(Vec2 a, Vec2 b, float width, Color c) {
    Vec2 d = (b - a).normalized();
    if (d == Vec2{}) return;
    Vec2 n{-d.y * width / 2, d.x * width / 2};
    const Vec2 p[4] = {a + n, b + n, b - n, a - n};
    // Samples the inner half of the white frame, away from its edges and whatever lies next to it
    // in the atlas.
    quad(atlas_.white(), p, c, 0.25f, 0.25f, 0.75f, 0.75f);
}

PixelRect Painter::text(const TextLayoutKey& key, const PixelRect& r, TextAlign align, Color c,
                        Vec2 stretch) {
    if (c.a <= 0.0f) return {};
    const TextTexture* t = texts_.get(key);
    if (!t) return {};
    const float w = t->width * stretch.x, h = t->height * stretch.y;
    const int ha = horizontalPart(align), va = verticalPart(align);
    // For a rectangle at x = 100, 200 wide, and text 50 wide, x is 100, 175 or 250. Text larger
    // than the rectangle sticks out rather than shrinking.
    float x = ha == 0 ? r.x : ha == 1 ? r.x + (r.w - w) / 2 : r.x + r.w - w;
    float y = va == 0 ? r.y : va == 1 ? r.y + (r.h - h) / 2 : r.y + r.h - h;
    if (stretch.x == 1 && stretch.y == 1) {
        // Whole pixels keep unscaled text sharp.
        x = std::round(x);
        y = std::round(y);
    }
    use(t->texture);
    const Vec2 p[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    push(p, uv, toSdl(c));
    ++stats.texts;
    return {x, y, w, h};
}

void Painter::reapplyClip() {
    setClip(clipped_ ? &clip_ : nullptr);
}

void Painter::setClip(const PixelRect* r) {
    // Queued quads belong to the old clip and must be drawn before it changes.
    flush();
    clipped_ = r != nullptr;
    if (r) clip_ = *r;
    if (!renderer_) return;
    if (!r) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // Rounded outward so partly covered pixels stay inside: x = 10.4 with width 5.2 gives 10 to
    // 16, 6 wide.
    SDL_Rect c{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
               std::max(0, static_cast<int>(std::ceil(r->x + r->w) - std::floor(r->x))),
               std::max(0, static_cast<int>(std::ceil(r->y + r->h) - std::floor(r->y)))};
    SDL_RenderSetClipRect(renderer_, &c);
}

}  // namespace lapida
