#pragma once
// The game's own art (content/art) handed to the renderer to bake at start-up.
#include <vector>

#include "platform/render/SpriteAtlas.h"

namespace lapida::content {

/// Draws every sprite of the art library, with its pivot, slice border and space.
std::vector<SpriteSource> artSprites();

}  // namespace lapida::content
