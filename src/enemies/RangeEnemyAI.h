#pragma once
// A ranged enemy's path follower: like the zombie's, it asks for a path to the character every
// few tenths of a second and pushes its body along it, but it claims no waypoints and stands still
// while its behaviour has it aiming (`andar` false).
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

class RangeEnemyAI : public Component {
  public:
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
    bool andar = true;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;

    /// Re-times the path requests by the pool's difficulty level (0.4 / 0.5 / 0.6 s).
    void ajustarDificultad();
    void UpdatePath();
    void OnPathComplete(const PathResult& p);
};

}  // namespace lapida
