#pragma once
// An old grave standing in a map from the start (not one of the pool's tombstones): it releases
// nothing, and the character clears it away by touching it.
#include "platform/engine/Component.h"

namespace lapida {

class DestruirLapida : public Component {
  public:
    void onTriggerEnter2D(Collider2D& other) override { tocar(other); }
    void onTriggerStay2D(Collider2D& other) override { tocar(other); }

  private:
    void tocar(Collider2D& other);
};

}  // namespace lapida
