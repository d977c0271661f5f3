#pragma once
// A profile's first run shows three short hints (move, aim and fire, a second finger to dash);
// each goes away as soon as the player has done it, and all of them with the run.
#include "platform/engine/Component.h"

namespace lapida {

class Movimiento_personaje;

class PistasPrimeraPartida : public Component {
  public:
    GameObject* mover = nullptr;
    GameObject* apuntar = nullptr;
    GameObject* dash = nullptr;

    void start() override;
    void update() override;

  private:
    Movimiento_personaje* mov_ = nullptr;
    int disparosAntes_ = 0;
};

}  // namespace lapida
