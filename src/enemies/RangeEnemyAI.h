#pragma once
// A ranged enemy's path follower: like the zombie's, it asks for a path to the character every
// few tenths of a second and pushes its body along it, but it claims no waypoints and stands still
// while its behaviour has it aiming (`andar` false).
#include "enemies/PathFollower.h"

namespace lapida {

class RangeEnemyAI : public PathFollower {
  public:
    bool andar = true;

    void fixedUpdate() override;
    /// A delivered path also ends the request at once.
    void OnPathComplete(const PathResult& p) override;
};

}  // namespace lapida
