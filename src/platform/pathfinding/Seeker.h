#pragma once
// An agent's handle on the path service, as a component: enemies ask for their paths through it
// and ask it whether the last request is done. Disabling the component cancels what it has
// outstanding; destroying it retires its requester, so no callback ever reaches a dead agent.
#include <cstddef>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/pathfinding/PathService.h"

namespace lapida {

class Seeker : public Component {
  public:
    Seeker() = default;
    explicit Seeker(PathService& service) { setService(service); }

    /// Binds the seeker to a service (the map's). A request outstanding on the previous one is
    /// cancelled. The service may be destroyed first; the seeker then makes no more requests.
    void setService(PathService& service);

    /// Asks for a path from `from` to `to` (world units). `callback` runs on the main thread when
    /// the service delivers, unless the request was cancelled first; an exception escaping it is
    /// logged like one escaping a hook. Returns false when no live service is bound.
    bool startPath(Vec2 from, Vec2 to, PathCallback callback);

    /// The last request has been delivered or cancelled (true when none was made).
    bool isDone() const { return requester_.isDone(); }

    /// Drops the outstanding requests; their callbacks will not run.
    void cancelCurrentPath();

    /// Binds to the scene's path service host when nothing was bound by hand.
    void awake() override;
    void onDisable() override { cancelCurrentPath(); }
    void onDestroy() override;

  private:
    void deliver(PathResult&& result);

    PathRequester requester_;
    // Callbacks of the outstanding requests, oldest at `next_`: the service delivers one
    // requester's results in request order. Kept here so that what the service holds per request
    // is a pointer-sized callback, and a request allocates nothing.
    std::vector<PathCallback> callbacks_;
    std::size_t next_ = 0;
};

}  // namespace lapida
