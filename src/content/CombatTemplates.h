#pragma once
// The object templates of the fight and the calls that put them into a map scene: the
// character's bullets, explosion and flame, the ranged enemy and its bullets, the tombstone with
// its bar and slowing area, an old grave that is only dug away, and the pause panel.
#include "platform/engine/Engine.h"

namespace lapida {
class Pull;
}

namespace lapida::content {

/// "Bala0": the character's normal bullet (tag "weapon"), pooled.
Prefab balaTemplate();
/// "BalaExplosiva": the explosive bullet (tag "weapon"), pooled; bursts into explosionTemplate().
Prefab balaExplosivaTemplate();
/// "Explosion": the 0.08 s blast (tag "explosion"), with its visible fireball.
Prefab explosionTemplate();
/// "FuegoExplosion": the fireball seen where a blast went off; no collider.
Prefab fuegoExplosionTemplate();
/// "Lanzallamas": the flame (tag "weapon"), a child of the character, hidden until it burns.
Prefab lanzallamasTemplate();
/// "RangeEnemy": the ranged enemy (tag "Enemy"), pooled.
Prefab rangeEnemyTemplate();
/// "BalaEnemiga": the ranged enemy's bullet (tag "EnemyAmmo"), pooled.
Prefab balaEnemigaTemplate();
/// "Lapida": the tombstone with its spawn point and slowing area, pooled.
Prefab lapidaTemplate();
/// "BarraLapida": a tombstone's countdown bar (its fill is the child "Relleno"); made by the
/// canvas.
Prefab barraLapidaTemplate();
/// "TumbaVieja": an old grave a map may place; it releases nothing and goes when touched.
Prefab tumbaViejaTemplate();
/// "MenuPausa": the pause (its own canvas above the HUD): the on-screen pause control, the
/// hidden pause panel with "Continuar" and "Salir", and the MenuPausa component.
Prefab panelPausaTemplate();

/// Gives the character its weapon: the `disparo` component and the flame as a child. Call from
/// the character template's build.
void armarPersonaje(GameObject& personaje);
/// Hands the pool the templates of the fight's pooled kinds (tombstone, both player bullets,
/// enemy bullet, ranged enemy) and sets the collision layers they rely on.
void installCombatTemplates(Pull& pull);
/// The HUD side: tombstone bars for the canvas's IniCanvas, and the pause (panelPausaTemplate).
void installCombatHud(GameObject& canvas);

}  // namespace lapida::content
