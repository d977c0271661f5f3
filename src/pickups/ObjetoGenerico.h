#pragma once
// An item left on the map vanishes after its time.
#include "platform/engine/Component.h"

namespace lapida {

class ObjetoGenerico : public Component {
  public:
    /// Seconds of game time the item stays on the map.
    int timeToDestroy = 12;

    /// Schedules the object's own destruction ("destruir", timeToDestroy seconds from now).
    void start() override;
    /// Calls the removal off: an item whose effect is already running ends by itself.
    void conservar() { cancelInvoke("destruir"); }
};

}  // namespace lapida
