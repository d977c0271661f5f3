#include "platform/pathfinding/Seeker.h"

#include "platform/engine/Engine.h"
#include "platform/pathfinding/PathServiceHost.h"

namespace lapida {

void Seeker::setService(PathService& service) {
    requester_ = PathRequester(service);
}

void Seeker::awake() {
    if (!requester_.valid())
        if (PathServiceHost* host = PathServiceHost::current()) setService(host->service());
}

bool Seeker::startPath(Vec2 from, Vec2 to, PathCallback callback) {
    return requester_.request(from, to, [this, cb = std::move(callback)](PathResult&& result) {
        if (!cb) return;
        if (Engine* engine = Engine::tryGet())
            engine->safeHook(this, "onPathComplete", [&] { cb(std::move(result)); });
        else
            cb(std::move(result));
    });
}

}  // namespace lapida
