/*
 * Packs the supplied sprites and two generated ones into texture pages, then answers name lookups
 * with page and texture coordinates. build runs in stages: filter the sources, assign each a
 * place, paint the places onto surfaces, and upload the surfaces as textures. The stages share one
 * numbering, so a sprite's position in the filtered list is also its index in places and frames_,
 * and index_ maps names to it. Lookups depend on a completed build, since get falls back on the
 * placeholder frame that build creates.
 */
#include "platform/render/SpriteAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <numeric>

#include "platform/log/Log.h"
#include "platform/render/Painter.h"

namespace lapida {
namespace {

constexpr int kPad = 2;
constexpr int kPageSize = 2048;
constexpr const char* kWhite = "__white";
constexpr const char* kMissing = "__missing";

SpriteSource solid(const char* name, int w, int h, bool checker) {
    SpriteSource s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &s.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            // Cells are 8 pixels wide and alternate by the parity of column plus row: (8, 0) sums
            // to 1 and is dark, (8, 8) sums to 2 and is light.
            bool dark = checker && ((x / 8 + y / 8) % 2 == 1);
            p[0] = checker ? (dark ? 40 : 255) : 255;
            p[1] = checker ? (dark ? 0 : 0) : 255;
            p[2] = checker ? (dark ? 40 : 255) : 255;
            p[3] = 255;
        }
    // Makes the natural width exactly one world unit, because worldWidth divides the width by this
    // value.
    s.meta.pixelsPerUnit = static_cast<float>(w);
    return s;
}

// Transparent pixels take the average colour of their visible neighbours, a few rings deep, so
// filtering at an edge blends toward the sprite's own colour instead of toward black.
std::vector<std::uint8_t> bleed(const SpriteSource& s) {
    std::vector<std::uint8_t> px = s.rgba;
    const int w = s.width, h = s.height;
    std::vector<char> known(static_cast<std::size_t>(w * h));
    // Any alpha above zero counts as visible, so even a faint edge pixel keeps its own colour and
    // lends it to its neighbours.
    for (int i = 0; i < w * h; ++i)
        known[static_cast<std::size_t>(i)] = px[static_cast<std::size_t>(i * 4 + 3)] > 0;
    for (int pass = 0; pass < 3; ++pass) {
        // Pixels filled in this pass are marked only in next, so they become colour sources from
        // the following pass on. Each pass therefore grows the colour by one ring, whatever order
        // the pixels are visited in.
        std::vector<char> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t i = static_cast<std::size_t>(y * w + x);
                if (known[i]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        std::size_t j = static_cast<std::size_t>(ny * w + nx);
                        if (!known[j]) continue;
                        r += px[j * 4];
                        g += px[j * 4 + 1];
                        b += px[j * 4 + 2];
                        ++n;
                    }
                // No coloured neighbour yet: a later pass may reach this pixel, otherwise it keeps
                // its supplied colour. The test also guards the divisions below.
                if (n == 0) continue;
                // Only the colour changes. Alpha stays 0, so the pixel is still invisible and
                // matters only when filtering mixes it with a neighbour.
                px[i * 4] = static_cast<std::uint8_t>(r / n);
                px[i * 4 + 1] = static_cast<std::uint8_t>(g / n);
                px[i * 4 + 2] = static_cast<std::uint8_t>(b / n);
                next[i] = 1;
            }
        known.swap(next);
    }
    return px;
}

}  // namespace

SpriteAtlas::~SpriteAtlas() {
    release();
}

void SpriteAtlas::release() {
    for (SDL_Texture* t : pages_) SDL_DestroyTexture(t);
    pages_.clear();
    built_ = false;
}

void SpriteAtlas::setSources(std::vector<SpriteSource> sources) {
    sources_ = std::move(sources);
    // Only the flag changes here; the frames and textures of the previous build stay in place
    // until the next build or release.
    built_ = false;
}

bool SpriteAtlas::build(SDL_Renderer* renderer) {
    release();
    frames_.clear();
    index_.clear();
    // Bumped before any work is done, so indices cached from the previous build count as stale
    // even if this one fails.
    ++generation_;

    std::vector<SpriteSource> all;
    all.reserve(sources_.size() + 2);
    // The generated sprites go in first because the emplace further down keeps the first holder of
    // a name; a supplied sprite that reuses one of these names can't take it over.
    all.push_back(solid(kWhite, 4, 4, false));
    all.push_back(solid(kMissing, 32, 32, true));
    for (const SpriteSource& s : sources_) {
        if (s.width <= 0 || s.height <= 0 ||
            s.rgba.size() < static_cast<std::size_t>(s.width * s.height * 4)) {
            Log::warning("Sprite \"" + s.name + "\" has no pixels; skipped");
            continue;
        }
        if (index_.count(s.name)) {
            Log::warning("Sprite \"" + s.name + "\" is defined twice; the first one is kept");
            continue;
        }
        // During filtering index_ serves only as a set of names already seen, and -1 is a dummy
        // value. It is cleared afterwards and filled with real indices once the frames exist.
        index_.emplace(s.name, -1);
        all.push_back(s);
    }
    index_.clear();

    int limit = kPageSize;
    SDL_RendererInfo info{};
    // A renderer may support less than kPageSize, so the smaller of its two texture limits caps
    // the page. Without a renderer, or when it reports no limit, kPageSize stands.
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0)
        limit = std::min(limit, std::min(info.max_texture_width, info.max_texture_height));

    // Shelf packing, tallest first.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    // A shelf is as high as its tallest sprite, so placing similar heights together wastes little
    // space. The stable sort keeps equal heights in supply order, which makes the layout
    // repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return all[a].height > all[b].height; });
    struct Place {
        int page, x, y;
    };
    std::vector<Place> places(all.size());
    std::vector<std::pair<int, int>> pageSizes;  // used width, used height
    int page = -1, cx = 0, cy = 0, shelf = 0;
    for (std::size_t k : order) {
        // The cell includes the border on both sides: a 32 x 32 sprite occupies 36 x 36.
        int w = all[k].width + 2 * kPad, h = all[k].height + 2 * kPad;
        if (w > limit || h > limit) {
            Log::warning("Sprite \"" + all[k].name + "\" is larger than a texture page; skipped");
            places[k] = {-1, 0, 0};
            continue;
        }
        // The row is checked before the page, because starting a new shelf moves cy down and may
        // itself push the sprite past the bottom. A new page then resets the whole cursor.
        if (page < 0 || cx + w > limit) {
            cx = 0;
            cy += shelf;
            shelf = 0;
        }
        if (page < 0 || cy + h > limit) {
            ++page;
            pageSizes.emplace_back(0, 0);
            cx = cy = shelf = 0;
        }
        places[k] = {page, cx, cy};
        cx += w;
        shelf = std::max(shelf, h);
        // Records how far the page is really filled, so its surface can be cut to that size
        // instead of the full limit.
        pageSizes[static_cast<std::size_t>(page)].first =
            std::max(pageSizes[static_cast<std::size_t>(page)].first, cx);
        pageSizes[static_cast<std::size_t>(page)].second =
            std::max(pageSizes[static_cast<std::size_t>(page)].second, cy + h);
    }

    std::vector<SDL_Surface*> surfaces;
    for (auto [w, h] : pageSizes) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
        if (!s) {
            Log::error(std::string("Sprites: couldn't make a texture page: ") + SDL_GetError());
            for (SDL_Surface* d : surfaces) SDL_FreeSurface(d);
            return false;
        }
        SDL_FillRect(s, nullptr, 0);
        surfaces.push_back(s);
    }

    frames_.resize(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        const SpriteSource& src = all[k];
        SpriteFrame& f = frames_[k];
        f.width = src.width;
        f.height = src.height;
        f.meta = src.meta;
        index_.emplace(src.name, static_cast<int>(k));
        // A sprite too large for a page still gets a frame, which keeps the numbering aligned. Its
        // page of -1 makes indexOf report it as unknown.
        if (places[k].page < 0) {
            f.page = -1;
            continue;
        }
        SDL_Surface* s = surfaces[static_cast<std::size_t>(places[k].page)];
        std::vector<std::uint8_t> px = bleed(src);
        const int ox = places[k].x + kPad, oy = places[k].y + kPad;
        auto* rows = static_cast<std::uint8_t*>(s->pixels);
        // The loops run kPad pixels past each side, and clamping repeats the nearest edge pixel
        // there: rows -2 and -1 both read row 0.
        for (int y = -kPad; y < src.height + kPad; ++y) {
            int sy = std::clamp(y, 0, src.height - 1);
            auto* row = reinterpret_cast<std::uint32_t*>(
                rows + static_cast<std::ptrdiff_t>(oy + y) * s->pitch);
            for (int x = -kPad; x < src.width + kPad; ++x) {
                int sx = std::clamp(x, 0, src.width - 1);
                // The four source bytes R, G, B, A are repacked into one 32-bit ARGB value, the
                // layout the page surface was created with.
                const std::uint8_t* p = &px[static_cast<std::size_t>((sy * src.width + sx) * 4)];
                // The border copies the edge colour; it stays transparent unless the edge is
                // opaque.
                row[ox + x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                              (std::uint32_t{p[1]} << 8) | p[2];
            }
        }
        f.page = places[k].page;
        // Coordinates span the image without its border and are relative to the trimmed page: a
        // 32-pixel sprite at ox = 2 on a 128-pixel page runs from 2/128 to 34/128.
        f.u0 = static_cast<float>(ox) / s->w;
        f.v0 = static_cast<float>(oy) / s->h;
        f.u1 = static_cast<float>(ox + src.width) / s->w;
        f.v1 = static_cast<float>(oy + src.height) / s->h;
    }
    whiteIndex_ = index_[kWhite];
    placeholderIndex_ = index_[kMissing];
    frames_[static_cast<std::size_t>(placeholderIndex_)].placeholder = true;

    bool ok = true;
    for (SDL_Surface* s : surfaces) {
        // Building without a renderer still yields frames, sizes and indices; the pages are then
        // null and the result is false, with no error logged.
        SDL_Texture* t = renderer ? SDL_CreateTextureFromSurface(renderer, s) : nullptr;
        SDL_FreeSurface(s);
        if (!t) {
            if (renderer)
                Log::error(std::string("Sprites: couldn't upload a texture page: ") +
                           SDL_GetError());
            ok = false;
            // The null entry holds the place, so the page numbers already stored in the frames
            // still match the later textures.
            pages_.push_back(nullptr);
            continue;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, scaleModeFor(renderer));
        pages_.push_back(t);
    }
    built_ = true;
    return ok;
}

int SpriteAtlas::indexOf(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() || frames_[static_cast<std::size_t>(it->second)].page < 0
               ? -1
               : it->second;
}

const SpriteFrame* SpriteAtlas::find(std::string_view name) const {
    int i = indexOf(name);
    return i < 0 ? nullptr : &frames_[static_cast<std::size_t>(i)];
}

const SpriteFrame& SpriteAtlas::get(std::string_view name) {
    if (const SpriteFrame* f = find(name)) return *f;
    // warned_ outlives rebuilds, so a missing name is reported once in the atlas's lifetime even
    // if it is requested every frame.
    if (!warned_.count(name)) {
        warned_.emplace(name);
        Log::warning("Sprite \"" + std::string(name) + "\" doesn't exist; drawing a placeholder");
    }
    return frames_[static_cast<std::size_t>(placeholderIndex_)];
}

}  // namespace lapida
