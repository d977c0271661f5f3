#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// "GameOver": the run's results and the two ways on (menu, play again).
void buildGameOverScene(Engine& engine);
}  // namespace lapida::content
