#pragma once
// The object templates of a run that the run core owns: the character with its shield bubble and
// the melee zombie.
#include "platform/engine/Engine.h"

namespace lapida::content {

/// "Personaje": the character (tag "Player"), moved by the sticks, with its health and weapon.
Prefab personajeTemplate();
/// "Esqueleto": the melee zombie (tag "Enemy"), pooled.
Prefab zombieTemplate();
/// "Healthbar": the character's health bar, made under the HUD by the canvas set-up.
Prefab healthbarTemplate();

}  // namespace lapida::content
