#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// The map scene "GameScene": one run on the third map, the graveyard ("Mapa3").
void buildGameScene(Engine& engine);
}  // namespace lapida::content
