/*
 * Schedules a dropped item's own removal under the name that conservar cancels.
 */
#include "pickups/ObjetoGenerico.h"

#include "platform/engine/Engine.h"

namespace lapida {

void ObjetoGenerico::start() {
    invoke("destruir", static_cast<float>(timeToDestroy),
           [this] { Engine::get().destroy(&gameObject()); });
}

}  // namespace lapida
