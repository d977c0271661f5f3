#pragma once
// The build list: every scene the game can load, in build-index order.
#include "platform/engine/Engine.h"

namespace lapida::content {

/// Registers every scene with the engine, in build order.
void registerScenes(Engine& engine);

/// The scene a plain start opens.
const char* firstSceneName();

}  // namespace lapida::content
