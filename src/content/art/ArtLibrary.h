#pragma once
// Every sprite of the game, drawn by code and keyed by a stable name. The render layer bakes
// them to textures at start-up; nothing here touches an engine or a file.
//
// Conventions
// - World sprites are drawn at ArtLibrary::kPixelsPerUnit pixels per world unit: an image
//   W x H pixels covers W/64 x H/64 world units at scale 1.
// - Actors (character, zombie, ranged enemy, flame) face +x (image right), so rotating by the
//   aim angle points them. Bullets face +y (image up): the pool turns a bullet by -90 degrees
//   from its shooter's facing, which brings image-up onto the flight direction.
// - The character's gun muzzle is at (+0.3, -0.13) units from its centre (forward, right side).
// - Pivot: fractions of width and height from the image's top-left corner (x right, y down);
//   (0.5, 0.5) is the centre. Bars pivot on their left edge so scaling x shortens them
//   toward the left.
// - UI sprites (space == Ui) are in reference-canvas pixels, not world units; `slice` > 0 is the
//   nine-slice border in pixels for panels and buttons.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/art/Image.h"

namespace lapida::art {

enum class SpriteSpace { World, Ui };

struct SpriteInfo {
    const char* name;
    Image (*make)(int variant);  ///< the drawing function
    int variant;                 ///< frame index or variant handed to `make`
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    SpriteSpace space = SpriteSpace::World;
    int slice = 0;
    bool tiles = false;  ///< a floor or wall tile that repeats seamlessly in both directions
};

class ArtLibrary {
  public:
    static constexpr int kPixelsPerUnit = 64;

    /// Every sprite, in a fixed order (the order of the contact sheet). Names are unique.
    static const std::vector<SpriteInfo>& names();
    /// The entry for `name`, or nullptr.
    static const SpriteInfo* find(std::string_view name);
    /// Draws one sprite; an empty Image for an unknown name.
    static Image make(std::string_view name);
    /// Draws every sprite, in `names()` order.
    static std::vector<std::pair<std::string, Image>> bakeAll();
    /// Frame names of an animation in order: "zombie_walk" -> zombie_walk_0 .. zombie_walk_3.
    /// Empty if there is no "<prefix>_0".
    static std::vector<std::string> frames(std::string_view prefix);
};

}  // namespace lapida::art
