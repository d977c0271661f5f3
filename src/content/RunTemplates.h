#pragma once
// The object templates of a run that the run core owns: the character with its shield bubble and
// the melee zombie.
#include "platform/engine/Engine.h"

namespace lapida {
class Rigidbody2D;
class RotateZombie;
class Seeker;
}  // namespace lapida

namespace lapida::content {

/// What every enemy's body is made of: a dynamic body that does not spin, one solid circle (shots,
/// blasts, the flame and the shield are triggers that reach it), and the turning and path-seeking
/// components its AI drives.
struct EnemyBody {
    Rigidbody2D* rb;
    RotateZombie* rot;
    Seeker* seeker;
};
EnemyBody addEnemyBody(GameObject& o, float mass, float drag, float radius);

/// "Personaje": the character (tag "Player"), moved by the sticks, with its health and weapon.
Prefab personajeTemplate();
/// "Esqueleto": the melee zombie (tag "Enemy"), pooled.
Prefab zombieTemplate();
/// "Healthbar": the character's health bar, made under the HUD by the canvas set-up.
Prefab healthbarTemplate();

}  // namespace lapida::content
