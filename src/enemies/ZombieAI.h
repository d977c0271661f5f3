#pragma once
// A zombie's path follower: pushes its body towards the next waypoint while it holds the claim on
// it. On the path's last leg, and once the path is done, it pushes straight at the character
// whenever nothing solid stands between them: the path grid keeps off the walls, so a character
// pressed against one lies beyond the last waypoint, and a crowd packed round that waypoint would
// otherwise hold every zombie short of it for good.
#include "enemies/PathFollower.h"

namespace lapida {

class GenericEnemy;

class ZombieAI : public PathFollower {
  public:
    GenericEnemy* myEnemy = nullptr;
    /// Steps between two looks along the straight line to the character.
    static constexpr int kPasosEntreMiradas = 5;

    void start() override;
    void fixedUpdate() override;

    /// The last look found the straight line to the character clear.
    bool vaDirecto() const { return directo_; }

  private:
    /// Pushes straight at the character when the line is clear; true when it did.
    bool empujarDirecto();

    float radio_ = 0;
    int mirada_ = 0;
    bool directo_ = false;
};

}  // namespace lapida
