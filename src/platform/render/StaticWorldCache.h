#pragma once
// The picture of the world's static sprites (floors, walls, furniture) kept in square chunks of
// whole pixels, so the software renderer copies a dozen opaque rectangles per frame instead of
// blending hundreds of tiles. Chunks sit on a grid fixed to the world (at the current zoom), so a
// moving camera reuses them; the ones about to come into view are drawn ahead, one per frame.
// Any change of zoom, background or the set of static sprites throws every chunk away.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace lapida {

class StaticWorldCache {
  public:
    static constexpr int kChunk = 256;  ///< chunk side in pixels

    /// What the cached picture depends on; a different key empties the cache.
    struct Key {
        float pixelsPerUnitX = 0, pixelsPerUnitY = 0;
        std::uint64_t contents = 0;    ///< hash of the static sprites and the atlas generation
        std::uint32_t background = 0;  ///< RGB, opaque
        bool operator==(const Key&) const = default;
    };
    /// Draws the static sprites that touch chunk (cx, cy) into the current target, whose pixel
    /// (0, 0) is world pixel (cx * kChunk, cy * kChunk).
    using ChunkPainter = std::function<void(int cx, int cy)>;

    explicit StaticWorldCache(SDL_Renderer* renderer, Uint32 pixelFormat);
    ~StaticWorldCache();
    StaticWorldCache(const StaticWorldCache&) = delete;
    StaticWorldCache& operator=(const StaticWorldCache&) = delete;

    /// Copies the chunks covering an output of `width` x `height` pixels whose top-left corner is
    /// world pixel (-originX, -originY) (whole pixels), drawing the missing ones first, then
    /// draws at most one chunk just outside the view ahead of need. Leaves the screen as the
    /// render target. Returns the number of chunks copied; -1 when chunks cannot be made (the
    /// caller then draws the sprites itself).
    int draw(const Key& key, int originX, int originY, int width, int height,
             const ChunkPainter& paint);
    void clear();
    /// Chunks drawn since the start (a measure of cache misses).
    std::uint64_t chunksPainted() const { return painted_; }

  private:
    struct Chunk {
        int cx = 0, cy = 0;
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    Chunk* find(int cx, int cy);
    Chunk* make(int cx, int cy, const ChunkPainter& paint);

    SDL_Renderer* renderer_;
    Uint32 format_;
    Key key_;
    std::vector<Chunk> chunks_;
    std::size_t capacity_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t painted_ = 0;
    bool broken_ = false;
};

}  // namespace lapida
