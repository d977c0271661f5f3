#pragma once
// The objects the start-up leaves alive for every later scene (the profile for now), made
// directly when the game is started in a given scene.
#include <filesystem>
#include <optional>

#include "platform/engine/Engine.h"

namespace lapida::content {

/// Makes the profile (a new player, or the fields of `profileJson`) on an object that survives
/// scene loads. Throws std::runtime_error naming the file when it cannot be read.
GameObject& createProfile(Engine& engine, const std::optional<std::filesystem::path>& profileJson);

}  // namespace lapida::content
