#pragma once
// The bug reporter as the start-up leaves it: one object that survives scene loads. Made by the
// start-up scene, and directly when the game starts in another scene (`--scene`).
#include "platform/engine/Engine.h"

namespace lapida::content {

/// Makes "BugReporter" (persistent) unless a reporter is alive already; answers its object.
/// Make it after the profile, whose name it reads once.
GameObject& createBugReporter(Engine& engine);

}  // namespace lapida::content
