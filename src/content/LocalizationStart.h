#pragma once
// The text service every screen reads, made once for the whole game before the first scene.
#include "platform/engine/Engine.h"

namespace lapida::content {

/// Makes the persistent LocalizationService: downloads from the backend's language-file address,
/// keeps the last good file in the data folder, and falls back to the packed copy.
GameObject& createLocalization(Engine& engine);

}  // namespace lapida::content
