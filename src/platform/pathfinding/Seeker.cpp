/*
 * Passes path requests to the bound service and hands each result to its callback from a queue
 * kept in request order. startPath appends, deliver takes the entry at next_, and whatever
 * cancels, replaces or retires the requester also empties the queue, so results and callbacks stay
 * paired.
 */
#include "platform/pathfinding/Seeker.h"

#include "platform/engine/Engine.h"
#include "platform/pathfinding/PathServiceHost.h"

namespace lapida {

void Seeker::setService(PathService& service) {
    requester_ = PathRequester(service);
    callbacks_.clear();
    next_ = 0;
}

void Seeker::awake() {
    if (!requester_.valid())
        if (PathServiceHost* host = PathServiceHost::current()) setService(host->service());
}

void Seeker::onDestroy() {
    requester_.reset();
    callbacks_.clear();
    next_ = 0;
}

void Seeker::cancelCurrentPath() {
    requester_.cancel();
    callbacks_.clear();
    next_ = 0;
}

bool Seeker::startPath(Vec2 from, Vec2 to, PathCallback callback) {
    // Stored before the request goes out, so the callback is in place whenever deliver runs; a
    // refused request takes it off again.
    callbacks_.push_back(std::move(callback));
    if (requester_.request(from, to, [this](PathResult&& result) { deliver(std::move(result)); }))
        return true;
    callbacks_.pop_back();
    return false;
}

void Seeker::deliver(PathResult&& result) {
    if (next_ >= callbacks_.size()) return;
    // Taken out first: the callback may ask for the next path or cancel.
    PathCallback cb = std::move(callbacks_[next_]);
    // Entries are cleared only once the last one is taken, so next_ stays valid while requests are
    // outstanding.
    if (++next_ == callbacks_.size()) {
        callbacks_.clear();
        next_ = 0;
    }
    if (!cb) return;
    if (Engine* engine = Engine::tryGet())
        engine->safeHook(this, "onPathComplete", [&] { cb(std::move(result)); });
    else
        cb(std::move(result));
}

}  // namespace lapida
