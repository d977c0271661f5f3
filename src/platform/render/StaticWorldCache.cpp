/*
 * Keeps painted world chunks as render-target textures and copies the visible ones to the screen.
 * Each draw first checks the key, then finds or makes every chunk in view, and paints one ahead
 * only if none was missing. The frame counter stamps chunks as they are used, which lets make
 * recycle old textures without touching those already copied in the current frame. A texture or
 * target failure switches the cache off for good.
 */
#include "platform/render/StaticWorldCache.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"

namespace lapida {
namespace {

int floorDiv(int a, int b) {
    // Rounds toward minus infinity, where plain division rounds toward zero. Pixel -1 must fall in
    // chunk -1, and -((1 + 255) / 256) gives that; -256 also gives -1, and -257 gives -2.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

StaticWorldCache::StaticWorldCache(SDL_Renderer* renderer, Uint32 pixelFormat)
    : renderer_(renderer), format_(pixelFormat) {}

StaticWorldCache::~StaticWorldCache() {
    clear();
}

void StaticWorldCache::clear() {
    for (Chunk& c : chunks_)
        if (c.texture) SDL_DestroyTexture(c.texture);
    chunks_.clear();
}

StaticWorldCache::Chunk* StaticWorldCache::find(int cx, int cy) {
    for (Chunk& c : chunks_)
        if (c.cx == cx && c.cy == cy) return &c;
    return nullptr;
}

StaticWorldCache::Chunk* StaticWorldCache::make(int cx, int cy, const ChunkPainter& paint) {
    Chunk* slot = nullptr;
    if (chunks_.size() >= capacity_) {
        // Reuse the texture of the chunk seen longest ago, never one copied this frame.
        for (Chunk& c : chunks_)
            if (c.lastUsed < frame_ && (!slot || c.lastUsed < slot->lastUsed)) slot = &c;
    }
    // Reached below capacity, or when every chunk is already in use this frame; the list may then
    // grow past capacity_.
    if (!slot) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, kChunk, kChunk);
        if (!t) {
            Log::warning(std::string("Renderer: no texture for the world cache (") +
                         SDL_GetError() + "); drawing every tile");
            broken_ = true;
            return nullptr;
        }
        // Opaque: copied over the screen as it is.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        chunks_.push_back({cx, cy, t, 0});
        // push_back can move the chunks, so pointers from earlier find or make calls go stale
        // here. draw finishes with each pointer before it asks for the next.
        slot = &chunks_.back();
    }
    slot->cx = cx;
    slot->cy = cy;
    if (SDL_SetRenderTarget(renderer_, slot->texture) != 0) {
        Log::warning(std::string("Renderer: can't draw into the world cache (") + SDL_GetError() +
                     "); drawing every tile");
        broken_ = true;
        SDL_SetRenderTarget(renderer_, nullptr);
        return nullptr;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(key_.background >> 16),
                           static_cast<Uint8>(key_.background >> 8),
                           static_cast<Uint8>(key_.background), 255);
    SDL_RenderClear(renderer_);
    paint(cx, cy);
    SDL_SetRenderTarget(renderer_, nullptr);
    ++painted_;
    return slot;
}

int StaticWorldCache::draw(const Key& key, int originX, int originY, int width, int height,
                           const ChunkPainter& paint) {
    if (broken_ || !renderer_) return -1;
    if (!(key == key_)) {
        clear();
        key_ = key;
    }
    ++frame_;
    // The view's chunks, and a ring of one chunk round them drawn ahead; room for a little more
    // so a camera going back and forth does not redraw.
    const int x0 = floorDiv(-originX, kChunk), x1 = floorDiv(width - 1 - originX, kChunk);
    const int y0 = floorDiv(-originY, kChunk), y1 = floorDiv(height - 1 - originY, kChunk);
    // The 3 is one for the inclusive range and two for the ring: a view of 6 x 4 chunks needs 8 x
    // 6 = 48, and the spare quarter makes the capacity 60.
    const std::size_t ring =
        static_cast<std::size_t>(x1 - x0 + 3) * static_cast<std::size_t>(y1 - y0 + 3);
    capacity_ = std::max(capacity_, ring + ring / 4);

    int copied = 0;
    bool missed = false;
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            Chunk* c = find(cx, cy);
            if (!c) {
                missed = true;
                c = make(cx, cy, paint);
                if (!c) return -1;
            }
            c->lastUsed = frame_;
            const SDL_Rect dst{cx * kChunk + originX, cy * kChunk + originY, kChunk, kChunk};
            SDL_RenderCopy(renderer_, c->texture, nullptr, &dst);
            ++copied;
        }
    // A frame that had to paint visible chunks does no extra work, which spreads the cost of
    // painting ahead over quieter frames.
    if (missed) return copied;
    // Ahead of need: the first missing chunk of the ring.
    for (int cy = y0 - 1; cy <= y1 + 1; ++cy)
        for (int cx = x0 - 1; cx <= x1 + 1; ++cx) {
            if (cy > y0 - 1 && cy < y1 + 1 && cx > x0 - 1 && cx < x1 + 1) continue;
            if (find(cx, cy)) continue;
            // Stamped as last frame's because it was not copied to the screen; this leaves it open
            // to reuse while still ranking it among the newest.
            if (Chunk* c = make(cx, cy, paint)) c->lastUsed = frame_ - 1;
            return copied;
        }
    return copied;
}

}  // namespace lapida
