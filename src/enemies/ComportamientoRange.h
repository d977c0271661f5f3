#pragma once
// The ranged enemy: walks towards the character until it is within shooting distance and in
// sight, then stands, aims and shoots every `timeToShoot` seconds.
#include "enemies/GenericEnemy.h"

namespace lapida {

class RangeEnemyAI;
class Animator;

class ComportamientoRange : public GenericEnemy {
  public:
    enum class acciones : int { Cargando = 0, Andando = 1, Disparando = 2 };

    RangeEnemyAI* ai = nullptr;
    acciones currentAction = acciones::Andando;
    float timeToShoot = 1.5f;  ///< seconds between shots (scene)
    float actualTimeToShoot = 0;
    float shootDistance = 6;   ///< the farthest it considers shooting from (scene)
    bool activo = true;        ///< false while frozen: it then decides nothing
    Animator* anim = nullptr;  ///< shows it walking only while it walks ("andar")

    void awake() override;
    void start() override;
    void update() override;

    /// Re-decides the action from the character's distance and the line of sight. Returns false
    /// when the sight ray met nothing: the action is then left as it was and nothing is done.
    bool comprobarEstado(const GameObject& objetivo);
    /// Fires one bullet at the character and restarts the reload timer.
    void disparar();

    void VelACero() override;
    void Restaurar() override;
    void entrarPull() override;
    void salirPull(Vec3 pos, float rot) override;

    /// Whether a sight ray's first object shows the character: itself, its shield or its shots.
    static bool esVisible(const GameObject& primero);
};

}  // namespace lapida
