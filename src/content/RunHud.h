#pragma once
// The play HUD of a map scene: sticks, health and dash bars, the score, the revive panel.
#include "platform/engine/Engine.h"

namespace lapida {
class Text;
class ControladorNivel1;
}  // namespace lapida

namespace lapida::content {

struct RunHud {
    GameObject* canvas = nullptr;
    Text* score = nullptr;
    GameObject* joystickMov = nullptr;
    GameObject* joystickDisp = nullptr;
    GameObject* revivePanel = nullptr;
    GameObject* reviveCoins = nullptr;
    GameObject* reviveAd = nullptr;
    GameObject* giveUp = nullptr;
};

RunHud buildRunHud(Engine& e);
/// Binds the revive panel's three controls to the run controller.
void wireRevivePanel(const RunHud& hud, ControladorNivel1& ctl);

}  // namespace lapida::content
