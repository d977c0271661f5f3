#pragma once
// Base of every enemy: what a hit does, the claims on grid waypoints, and the four hooks through
// which the pool and the world freeze drive an enemy.
#include <optional>

#include "core/Pooleable.h"
#include "enemies/PathFinfingPrio.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class RotateZombie;
class puntuacionEscena;
class GameObject;

class GenericEnemy : public Component, public Pooleable {
public:
    int puntuacion = 1;
    GameObject* character = nullptr;
    float velanterior = 0;
    RotateZombie* rot = nullptr;
    int prioridad = 0;
    std::optional<PointKey> myWayPoint;
    bool tienePunto = false;
    PathFinfingPrio* pathPrio = nullptr;
    puntuacionEscena* puntu = nullptr;

    virtual void VelACero() {}
    virtual void Restaurar() {}
    virtual void entrarPull() {}
    virtual void salirPull(Vec3 /*pos*/, float /*rot*/) {}

    void reservarPunto(Vec3 punto);
    void soltarPunto();

    void onTriggerEnter2D(Collider2D& other) override;
};

}  // namespace lapida
