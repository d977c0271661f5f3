#pragma once
// A ball that knocks out every enemy it touches, with the enemy's points.
#include "platform/engine/Component.h"

namespace lapida {

class puntuacionEscena;

class ColisionadorBolas : public Component {
  public:
    puntuacionEscena* puntu = nullptr;

    void start() override;
    void onTriggerEnter2D(Collider2D& other) override;
};

}  // namespace lapida
