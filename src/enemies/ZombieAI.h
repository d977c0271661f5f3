#pragma once
// A zombie's path follower: asks for a path to the character every few tenths of a second and
// pushes its body towards the next waypoint while it holds the claim on it.
#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class RotateZombie;
class GenericEnemy;
class Seeker;
class Rigidbody2D;
struct PathResult;

class ZombieAI : public Component {
public:
    GameObject* target = nullptr;
    float speed = 200;
    float nextWaipointDistance = 0.3f;
    float iniWaitpointDistance = 0.3f;
    RotateZombie* rotateZombie = nullptr;
    GenericEnemy* myEnemy = nullptr;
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
    void fixedUpdate() override;

    void ajustarDificultad();
    void UpdatePath();
    void OnPathComplete(const PathResult& p);
};

}  // namespace lapida
