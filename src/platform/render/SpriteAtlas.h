#pragma once
// Sprites baked into a few large textures at start-up, so that most of a frame draws from one
// texture in one batch. Each sprite keeps a 2-pixel border copied from its edge pixels, and fully
// transparent pixels take the colour of their neighbours, so filtered scaling shows no seams or
// dark fringes.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace lapida {

/// How a sprite is placed. The pivot is a fraction of width and height from the top-left corner
/// (x right, y down); (0.5, 0.5) is the centre.
struct SpriteMeta {
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    float pixelsPerUnit = 64;  ///< world sprites: image pixels per world unit
    bool ui = false;           ///< drawn in canvas units rather than world units
    int slice = 0;             ///< nine-slice border in pixels (panels, buttons); 0 = none
    bool tiles = false;        ///< repeats seamlessly (floors, walls)
};

/// A sprite as supplied: straight-alpha RGBA bytes, rows top to bottom, pitch = 4 * width.
struct SpriteSource {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    SpriteMeta meta;
};

/// A sprite as baked: its page and texture coordinates.
struct SpriteFrame {
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int width = 0, height = 0;  ///< image pixels
    SpriteMeta meta;
    bool placeholder = false;  ///< a stand-in for a name that does not exist
    /// Natural size in world units.
    float worldWidth() const { return width / meta.pixelsPerUnit; }
    float worldHeight() const { return height / meta.pixelsPerUnit; }
};

class SpriteAtlas {
  public:
    SpriteAtlas() = default;
    ~SpriteAtlas();
    SpriteAtlas(const SpriteAtlas&) = delete;
    SpriteAtlas& operator=(const SpriteAtlas&) = delete;

    /// Replaces the sprites; they are uploaded by the next build().
    void setSources(std::vector<SpriteSource> sources);
    /// Packs and uploads every sprite. Returns false (logged) if no texture could be made.
    bool build(SDL_Renderer* renderer);
    bool built() const { return built_; }
    void release();

    /// The sprite, or nullptr for an unknown name.
    const SpriteFrame* find(std::string_view name) const;
    /// The sprite, or the magenta placeholder (and one warning per unknown name).
    const SpriteFrame& get(std::string_view name);
    /// A small opaque white area (solid fills share the atlas batch).
    const SpriteFrame& white() const { return frames_[whiteIndex_]; }
    /// Index for a name (-1 when unknown); frames stay where they are until the next build.
    int indexOf(std::string_view name) const;
    const SpriteFrame& frame(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    int placeholderIndex() const { return placeholderIndex_; }
    /// Bumped by every build: cached indices from an older generation are stale.
    int generation() const { return generation_; }

    SDL_Texture* page(int i) const {
        return i >= 0 && i < static_cast<int>(pages_.size()) ? pages_[i] : nullptr;
    }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    std::size_t size() const { return frames_.size(); }

  private:
    struct StrHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<SpriteSource> sources_;
    std::vector<SpriteFrame> frames_;
    std::unordered_map<std::string, int, StrHash, std::equal_to<>> index_;
    std::unordered_set<std::string, StrHash, std::equal_to<>> warned_;
    std::vector<SDL_Texture*> pages_;
    int whiteIndex_ = 0;
    int placeholderIndex_ = 0;
    int generation_ = 0;
    bool built_ = false;
};

}  // namespace lapida
