#pragma once
// What both enemy path followers share: a path to the character asked for every few tenths of a
// second (re-timed by the pool's difficulty level), one request outstanding at a time, and the
// last path that came back without error. Each follower walks the path in its own fixedUpdate.
#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class RotateZombie;
class Seeker;
class Rigidbody2D;
struct PathResult;

class PathFollower : public Component {
  public:
    static constexpr std::size_t kRoomWaypoints = 64;
    GameObject* target = nullptr;
    float speed = 200;
    float nextWaipointDistance = 0.3f;
    float iniWaitpointDistance = 0.3f;
    RotateZombie* rotateZombie = nullptr;
    std::optional<std::vector<Vec3>> path;
    int currentWaipoint = 0;
    bool reachEndOfPath = false;
    Seeker* seeker = nullptr;
    Rigidbody2D* rb = nullptr;
    bool calculando = false;
    float refrescoAlto = 0.4f;
    float refrescoMedio = 0.5f;
    float refrescoBajo = 0.6f;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    /// Re-times the path requests by the pool's difficulty level (0.4 / 0.5 / 0.6 s).
    void ajustarDificultad();
    void UpdatePath();
    /// Keeps a path that came back without error (an error leaves the previous one in use).
    virtual void OnPathComplete(const PathResult& p);

  protected:
    /// A frozen enemy (speed 0) stands still: what it had of speed, and what the crowd gave it,
    /// is taken every step, not only its own push.
    void quietoSiCongelado();
    /// Clears `calculando` once the last request is done. Checked before anything else in a
    /// step, so an enemy whose search failed asks again instead of standing for the rest of the
    /// run.
    void requestDone();
};

}  // namespace lapida
