#pragma once
// The build list: every scene the game can load, in build-index order.
#include <string_view>

#include "platform/engine/Engine.h"

namespace lapida::content {

/// Registers every scene with the engine, in build order.
void registerScenes(Engine& engine);

/// The scene a plain start opens.
const char* firstSceneName();

/// A scene that plays a run (it needs the profile the start-up leaves alive).
bool isMapScene(std::string_view name);

}  // namespace lapida::content
