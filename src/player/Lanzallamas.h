#pragma once
// The flamethrower's flame: a child of the character that the weapon shows while it burns. Its
// trigger area carries the tag "weapon", so the enemies it touches die (their own hit rule); this
// component only restarts the jet's flicker each time the flame is lit.
#include <string>

#include "platform/engine/Component.h"

namespace lapida {

class Animator;

class Lanzallamas : public Component {
  public:
    Animator* anim = nullptr;
    std::string estado = "arder";  ///< the animator state of the burning jet

    void onEnable() override;
};

}  // namespace lapida
