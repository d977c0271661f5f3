#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// The map scene "Mapa2": one run on the restaurant map.
void buildMapa2Scene(Engine& engine);
}  // namespace lapida::content
