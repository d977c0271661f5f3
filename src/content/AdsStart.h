#pragma once
// The menu's ads controller, made with the start-up scene (or directly when the game starts in
// another scene) on an object that survives scene loads.
#include "platform/engine/Engine.h"

namespace lapida::content {

GameObject& createAdsController(Engine& engine);

}  // namespace lapida::content
