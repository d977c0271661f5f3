#pragma once
// The three bombs. The character touching one sets it off: the blast plays, and 0.15 s later
// ("clean") the pool clears its kind of foe from the whole map, each removal with its points;
// the bomb goes 1.2 s after it first went off. Touching it again meanwhile sets it off again.
#include <string>

#include "platform/engine/Component.h"

namespace lapida {

class Pull;
class Animator;

class Bomba : public Component {
  public:
    Pull* pull = nullptr;
    Animator* myAnim = nullptr;
    /// The animator state of the blast, replayed when the bomb goes off again.
    std::string estadoExplosion = "explota";
    /// Draw order of the blast, over everything around it.
    int ordenExplosion = 25;

    void start() override;
    void onTriggerEnter2D(Collider2D& other) override;
    /// Sets the bomb off (what the character's touch does).
    void detonar();
    /// Clears the field; scheduled by name, "clean".
    virtual void clean() = 0;

  private:
    bool detonada_ = false;
};

/// Clears every tombstone (5 points each).
class BombaLapidas : public Bomba {
  public:
    void clean() override;
};

/// Clears every ranged enemy (2 each), then every zombie (1 each).
class BombaMateria : public Bomba {
  public:
    void clean() override;
};

/// Clears ranged enemies, zombies and tombstones.
class BombaTotal : public Bomba {
  public:
    void clean() override;
};

}  // namespace lapida
