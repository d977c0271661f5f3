#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// "MainMenu": for now the map choice that starts a run.
void buildMainMenuScene(Engine& engine);
}  // namespace lapida::content
