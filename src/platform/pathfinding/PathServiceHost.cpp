/*
 * Publishes one path service through a static pointer while its component is awake, and registers
 * with the engine so that frameStart delivers finished paths. awake sets both up; onDestroy and
 * the destructor each undo them, whichever runs first.
 */
#include "platform/pathfinding/PathServiceHost.h"

namespace lapida {

namespace {
// The browser build runs no worker threads: there paths are computed in the frame.
PathServiceMode usable(PathServiceMode mode) {
#ifdef __EMSCRIPTEN__
    (void)mode;
    return PathServiceMode::Deterministic;
#else
    return mode;
#endif
}
}  // namespace

PathServiceHost::PathServiceHost(std::shared_ptr<const GridGraph> graph, PathServiceMode mode)
    : service_(std::move(graph), PathServiceOptions{usable(mode), {}}) {}

PathServiceHost::~PathServiceHost() {
    if (registered_)
        if (Engine* e = Engine::tryGet()) e->removeSystem(this);
    // Another host's awake may have taken over the pointer, so only the host still published
    // clears it.
    if (current_ == this) current_ = nullptr;
}

void PathServiceHost::awake() {
    current_ = this;
    Engine::get().addSystem(this);
    registered_ = true;
}

void PathServiceHost::onDestroy() {
    if (registered_) Engine::get().removeSystem(this);
    registered_ = false;
    if (current_ == this) current_ = nullptr;
}

}  // namespace lapida
