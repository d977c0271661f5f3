#pragma once
// The scene values of the fight: the character's bullets, explosions and flame, the ranged enemy
// and its bullets, the tombstones and the pause panel, each with its intent. The map scenes share
// them through the templates of CombatTemplates.h.
#include "platform/engine/Math.h"

namespace lapida::content::combate {

// ---- the character's shots ----
// Crosses a phone screen in about 1.5 s: hits feel instant, yet it never skips a one-unit wall.
inline constexpr float kVelocidadBala = 14.0f;
// The size it looks; a near miss is a miss.
inline constexpr float kRadioBala = 0.1f;
// A little slower than the gun: the heavier round reads in flight.
inline constexpr float kVelocidadBalaExplosiva = 11.0f;
inline constexpr float kRadioBalaExplosiva = 0.14f;
// Clears a knot of three or four zombies, not the room.
inline constexpr float kRadioExplosion = 1.3f;
// A blast at one's own feet hurts (15 of 100) but never ends a run alone.
inline constexpr int kDanoExplosion = 15;
// The visible fireball outlasts the 0.08 s blast so the player sees what hit.
inline constexpr float kVidaFuego = 0.4f;
// The jet's reach at full size; the flame's scale (0.65 or 0.85) makes it 1.9 or 2.5 units.
inline constexpr float kLargoLlama = 2.9f;
// Narrow at the muzzle ...
inline constexpr float kAnchoLlamaBoca = 0.3f;
// ... fanning out, so a sweep of the stick catches a crowd.
inline constexpr float kAnchoLlamaPunta = 1.1f;
// A flicker that reads as fire without strobing.
inline constexpr float kFpsLlama = 14.0f;

// ---- the ranged enemy ----
// One shot every 1.6 s: a moving player dodges one shooter, several at once are a threat.
inline constexpr float kTimeToShoot = 1.6f;
// About half the screen's height: a shooter is on screen when it fires.
inline constexpr float kShootDistance = 6.5f;
// With the drag below about 2 units/s: shooters trail the horde instead of leading it.
inline constexpr float kFuerzaRange = 150.0f;
// Stops within a step when it halts to aim.
inline constexpr float kArrastreRange = 1.45f;
inline constexpr float kMasaRange = 1.0f;
// The same body as a zombie: same doorways.
inline constexpr float kRadioRange = 0.36f;
// A waypoint counts as reached a little inside a grid cell.
inline constexpr float kAlcanceWaypointRange = 0.35f;
// Twice a zombie: it is harder to reach.
inline constexpr int kPuntosRange = 2;
// About 1.3 times the character's walk: a side step beats it, standing still does not.
inline constexpr float kVelocidadBalaEnemiga = 6.0f;
inline constexpr float kRadioBalaEnemiga = 0.12f;
// Every bullet drawn a third larger than its art: seen in flight on a phone.
inline constexpr float kEscalaDibujoBalas = 1.35f;

// ---- tombstones ----
// Waves every 8 to 14 s, so a grave left alone fills a room in a minute.
inline constexpr int kTiempoMinLapida = 8;
inline constexpr int kTiempoMaxLapida = 15;
// Three zombies a wave: worth digging before the second.
inline constexpr int kEnemigosLapida = 2;
// The character has to step onto the grave, not brush past it.
inline constexpr float kRadioCavar = 0.55f;
// The grave's 3D trigger sits inside the 2D one, so a dig normally comes with its sound.
inline constexpr float kLado3DLapida = 0.7f;
// The slowed ring reaches a little past the spawn corners.
inline constexpr float kRadioRalentizacion = 1.6f;
// The area grows to a 9.6-unit ring at most: a room slowed, never the whole map.
inline constexpr float kMaxEscalaRalentizacion = 6.0f;
// The slowing areas' own object layer, one no platform name uses: only the character meets it.
inline constexpr int kCapaRalentizacion = 16;
// Zombies climb out at the grave's four corners (this point plus 0 or 1 each way).
inline constexpr Vec2 kSalidaLapida{-0.5f, -0.5f};
// The countdown bar readable on a phone, a little wider than the grave.
inline constexpr float kEscalaBarraLapida = 1.5f;

// ---- the pause ----
// A thumb-sized pause control in the top-right corner, clear of both sticks.
inline constexpr float kLadoBotonPausa = 84.0f;
inline constexpr Vec2 kPosBotonPausa{-64.0f, -60.0f};
// The panel leaves the frozen fight visible around it.
inline constexpr Vec2 kTamPanelPausa{560.0f, 380.0f};
// The dimmed world says "stopped" at a glance.
inline constexpr float kOscuridadPausa = 0.55f;

}  // namespace lapida::content::combate
