#pragma once
// Watches a run for the horde standing still: the longest stretch of game time in which zombies
// were in play, the world was neither frozen nor paused, and not one of them moved towards the
// character. A healthy chase keeps it to moments; a horde stuck behind a wall or in its own crowd
// makes it long. Read by the headless run's summary.
#include "platform/engine/Ref.h"

namespace lapida {

class Pull;

class HordeWatch {
  public:
    /// Called once a frame, after the frame ran.
    void observe();
    /// Seconds of the longest stretch seen so far.
    float longest() const { return longest_; }

  private:
    Ref<Pull> pull_;
    float current_ = 0;
    float longest_ = 0;
};

}  // namespace lapida
