#pragma once
// The daily reward: 350 coins once, until the backend clears the profile's daily flag at the
// first login of a new UTC day.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class Button;
class GameObject;

class DailyRewardController : public Component {
  public:
    static inline int dailyReward = 350;

    /// Bound to the daily-reward button: pays once while the flag is clear.
    void getDailyReward();
};

/// Keeps the daily-reward button in step with the profile: disabled, with its "come back
/// tomorrow" text shown, once the reward has been claimed.
class RefrescoDiario : public Component {
  public:
    Ref<Button> boton;
    Ref<GameObject> texto;

    void start() override { changeColor(); }
    void changeColor();
};

}  // namespace lapida
