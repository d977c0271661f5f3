#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// A tiny scene that exercises the loop: a spinner, a routine and a repeating call.
void buildDemoScene(Engine& engine);
}  // namespace lapida::content
