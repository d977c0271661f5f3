#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// The map scene "Mapa1": one run on the house map.
void buildMapa1Scene(Engine& engine);
}  // namespace lapida::content
