#pragma once
// One number for the state of a run: every active body's position and velocity, the character's
// health, the points and time, and how full each pool is. Two runs that hash alike at the same
// frame are, for every purpose a player can see, the same run; replays and the determinism test
// compare it.
#include <cstdint>

namespace lapida {

class Engine;

/// 0 outside a run (no score keeper and no bodies).
std::uint64_t runStateHash(const Engine& engine);

}  // namespace lapida
