#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// The start-up scene: makes what lives for the whole launch, then opens the menu.
void buildStartupScene(Engine& engine);
}  // namespace lapida::content
