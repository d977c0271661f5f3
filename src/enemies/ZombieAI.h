#pragma once
// A zombie's path follower: pushes its body towards the next waypoint while it holds the claim on
// it.
#include "enemies/PathFollower.h"

namespace lapida {

class GenericEnemy;

class ZombieAI : public PathFollower {
  public:
    GenericEnemy* myEnemy = nullptr;

    void fixedUpdate() override;
};

}  // namespace lapida
