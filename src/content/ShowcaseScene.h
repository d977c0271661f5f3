#pragma once
#include "platform/engine/Engine.h"

namespace lapida::content {
/// Every sprite, animation and interface control on one screen, for screenshots and for trying
/// the sticks and controls by hand.
void buildShowcaseScene(Engine& engine);
}  // namespace lapida::content
