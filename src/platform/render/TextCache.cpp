/*
 * Turns laid-out text into white textures and keeps them for as long as they are in use. get
 * returns a stored texture or renders the lines one by one, joins them into a block and uploads
 * it; each request stamps the entry with the current frame. endFrame advances that frame count and
 * removes entries by age or when there are too many. Returned pointers lead into the stored
 * entries, so they must not be kept past endFrame or clear.
 */
#include "platform/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <functional>

#include "platform/render/Painter.h"

namespace lapida {
namespace {
constexpr unsigned long long kKeepFrames = 120;
constexpr std::size_t kMaxEntries = 4000;
}  // namespace

std::size_t TextCache::KeyHash::operator()(const TextLayoutKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    // Each field is folded into the running hash together with shifted copies of it, so the same
    // values in different fields tend to give different results.
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(k.style));
    mix(static_cast<std::size_t>(k.pixelSize));
    mix(k.strikethrough ? 1 : 0);
    mix(static_cast<std::size_t>(k.wrapWidth));
    mix(static_cast<std::size_t>(k.hAlign));
    return h;
}

TextCache::~TextCache() {
    clear();
}

void TextCache::clear() {
    for (auto& [k, e] : entries_)
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    entries_.clear();
}

const TextTexture* TextCache::get(const TextLayoutKey& key) {
    if (key.text.empty() || !renderer_) return nullptr;
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUse = frame_;
        // An entry without a texture records a failed attempt. It is answered with nullptr and not
        // rendered again until the entry is dropped.
        return it->second.tex.texture ? &it->second.tex : nullptr;
    }
    Entry e;
    e.lastUse = frame_;
    Fonts& fonts = Fonts::shared();
    TTF_Font* font = fonts.font(key.style, key.pixelSize);
    if (font) {
        auto lines = fonts.breakLines(key.text, key.style, key.pixelSize, key.wrapWidth);
        // The style is a setting on the font object, not an argument of the render call, so it is
        // put back to normal after the lines are rendered.
        TTF_SetFontStyle(font, key.strikethrough ? TTF_STYLE_STRIKETHROUGH : TTF_STYLE_NORMAL);
        const SDL_Color white{255, 255, 255, 255};
        std::vector<SDL_Surface*> rendered;
        int widest = 0;
        for (auto& l : lines) {
            // An empty line yields a null surface but still takes a slot, so the index below
            // remains the line number and blank lines keep their height.
            SDL_Surface* s = l.empty() ? nullptr : TTF_RenderUTF8_Blended(font, l.c_str(), white);
            if (s) widest = std::max(widest, s->w);
            rendered.push_back(s);
        }
        TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
        const int skip = TTF_FontLineSkip(font);
        const int height = skip * static_cast<int>(lines.size());
        if (widest > 0 && height > 0) {
            SDL_Surface* block =
                SDL_CreateRGBSurfaceWithFormat(0, widest, height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (block) {
                // The background is transparent white rather than transparent black, so filtering
                // at glyph edges doesn't darken them.
                SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
                for (std::size_t i = 0; i < rendered.size(); ++i) {
                    SDL_Surface* s = rendered[i];
                    if (!s) continue;
                    // Copies the glyphs' alpha unchanged; blending would combine it with the empty
                    // background instead.
                    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                    // In a block 100 wide, a 60-pixel line starts at 0, 20 or 40 for hAlign 0, 1
                    // or any other value.
                    int x = key.hAlign == 0   ? 0
                            : key.hAlign == 1 ? (widest - s->w) / 2
                                              : widest - s->w;
                    SDL_Rect dst{x, static_cast<int>(i) * skip, s->w, s->h};
                    SDL_BlitSurface(s, nullptr, block, &dst);
                }
                e.tex.texture = SDL_CreateTextureFromSurface(renderer_, block);
                if (e.tex.texture) {
                    SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(e.tex.texture, scaleModeFor(renderer_));
                    e.tex.width = widest;
                    e.tex.height = height;
                    ++made_;
                }
                SDL_FreeSurface(block);
            }
        }
        for (SDL_Surface* s : rendered)
            if (s) SDL_FreeSurface(s);
    }
    // Stored even when rendering failed, which is what stops the next frame from trying again.
    auto [pos, inserted] = entries_.emplace(key, e);
    (void)inserted;
    return pos->second.tex.texture ? &pos->second.tex : nullptr;
}

void TextCache::endFrame() {
    ++frame_;
    // The sweep normally runs every 30th frame, but at once when the entry limit is reached.
    if (frame_ % 30 != 0 && entries_.size() < kMaxEntries) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used in frame 100 survives the sweep at 210 and goes at 240. At the limit,
        // entries go regardless of age, in container order, until the count is below kMaxEntries.
        if (frame_ - it->second.lastUse > kKeepFrames || entries_.size() >= kMaxEntries) {
            if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lapida
