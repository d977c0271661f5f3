#include "platform/pathfinding/PathServiceHost.h"

namespace lapida {

PathServiceHost::PathServiceHost(std::shared_ptr<const GridGraph> graph, PathServiceMode mode)
    : service_(std::move(graph), PathServiceOptions{mode, {}}) {}

PathServiceHost::~PathServiceHost() {
    if (registered_)
        if (Engine* e = Engine::tryGet()) e->removeSystem(this);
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
