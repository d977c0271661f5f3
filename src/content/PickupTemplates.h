#pragma once
// The nine power-up templates a run drops, and the power-up spawner with the values a map
// scene gives it. Map scenes call instalarGeneradorPowerUps on their "Controller" object.
#include <vector>

#include "platform/engine/Engine.h"

namespace lapida {
class generadorPowerUps;
}

namespace lapida::content {

/// "EscudoObj": raises the shield on the character that touches it.
Prefab escudoTemplate();
/// "Reloj" (tag "Reloj"): freezes enemies, tombstones and the spawner; its own sound.
Prefab relojTemplate();
/// "BombaLapidas": clears every tombstone.
Prefab bombaLapidasTemplate();
/// "BombaMateria": clears every ranged enemy and zombie.
Prefab bombaMateriaTemplate();
/// "BombaTotal": clears ranged enemies, zombies and tombstones.
Prefab bombaTotalTemplate();
/// "Combustible" (tag "combustible"): a full tank for the flamethrower.
Prefab combustibleTemplate();
/// "Botiquin" (tag "botiquin"): a medkit.
Prefab botiquinTemplate();
/// "Vida" (tag "vida"): the life orb, which runs away when the character comes near and knocks
/// out the enemies it touches.
Prefab vidaTemplate();
/// "MunicionExplosiva" (tag "municionExplosiva"): a load of explosive bullets.
Prefab municionExplosivaTemplate();

/// The nine templates in the spawner's index order (shield, clock, the three bombs, fuel,
/// medkit, life orb, explosive ammunition).
std::vector<Prefab> powerUpTemplates();

/// Adds the power-up spawner to `controller` (the scene object "Controller") with the run's drop
/// values and the nine templates. The spawner finds the character and the table itself.
generadorPowerUps& instalarGeneradorPowerUps(GameObject& controller);

}  // namespace lapida::content
