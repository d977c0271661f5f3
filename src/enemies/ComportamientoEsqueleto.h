#pragma once
// The melee zombie: chases the character along grid paths, hurts it by touching it.
#include "enemies/GenericEnemy.h"

namespace lapida {

class ZombieAI;

class ComportamientoEsqueleto : public GenericEnemy {
public:
    ZombieAI* ai = nullptr;

    void awake() override;
    void start() override;
    void VelACero() override;
    void Restaurar() override;
    void entrarPull() override;
    void salirPull(Vec3 pos, float rot) override;
};

}  // namespace lapida
