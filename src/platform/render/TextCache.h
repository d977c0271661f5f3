#pragma once
// Text drawn once into a texture and reused while it keeps being drawn: a label that does not
// change costs one textured quad per frame. Textures not drawn for a while are dropped.
#include <cstddef>
#include <unordered_map>

#include "platform/render/Fonts.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace lapida {

/// White text on transparent pixels; colour comes from the vertices when drawn.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The texture for this text, made on first use; nullptr for empty text or without a font.
    const TextTexture* get(const TextLayoutKey& key);
    /// Ends a frame: textures unused for about two seconds of frames are freed.
    void endFrame();
    void clear();
    std::size_t size() const { return entries_.size(); }
    /// Textures made since start (a measure of cache misses).
    std::size_t made() const { return made_; }

  private:
    struct KeyHash {
        std::size_t operator()(const TextLayoutKey& k) const;
    };
    struct Entry {
        TextTexture tex;
        unsigned long long lastUse = 0;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<TextLayoutKey, Entry, KeyHash> entries_;
    unsigned long long frame_ = 0;
    std::size_t made_ = 0;
};

}  // namespace lapida
