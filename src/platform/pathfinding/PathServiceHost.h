#pragma once
// The scene's path service as a component: it owns the service for the map of its scene and
// delivers finished paths at the start of every frame, before anything reads them. Seekers made
// while a host is live bind to it on their own.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/pathfinding/PathService.h"

namespace lapida {

class PathServiceHost : public Component, public EngineSystem {
  public:
    /// Worker threads compute paths in a windowed game; headless runs (tests, the bot, benchmarks)
    /// compute them at delivery so a seeded run repeats exactly.
    static inline PathServiceMode defaultMode = PathServiceMode::Deterministic;

    explicit PathServiceHost(std::shared_ptr<const GridGraph> graph,
                             PathServiceMode mode = defaultMode);
    ~PathServiceHost() override;

    static PathServiceHost* current() { return current_; }
    PathService& service() { return service_; }

    void awake() override;
    void onDestroy() override;
    void frameStart() override { service_.deliverCompleted(); }

  private:
    static inline PathServiceHost* current_ = nullptr;
    PathService service_;
    bool registered_ = false;
};

}  // namespace lapida
