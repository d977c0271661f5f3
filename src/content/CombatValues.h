#pragma once
// The scene values of the fight: the character's bullets, explosions and flame, the ranged enemy
// and its bullets, the tombstones and the pause panel, each with its intent. The map scenes share
// them through the templates of CombatTemplates.h.
#include "platform/engine/Math.h"

namespace lapida::content::combate {

// ---- the character's shots ----
inline constexpr float kVelocidadBala = 14.0f;  // crosses a phone screen in about 1.5 s: hits feel
                                                // instant, yet never skips a one-unit wall
inline constexpr float kRadioBala = 0.1f;       // the size it looks; a near miss is a miss
inline constexpr float kVelocidadBalaExplosiva =
    11.0f;  // a little slower than the gun: the heavier round reads in flight
inline constexpr float kRadioBalaExplosiva = 0.14f;
inline constexpr float kRadioExplosion =
    1.3f;  // clears a knot of three or four zombies, not the room
inline constexpr int kDanoExplosion =
    15;  // a blast at one's own feet hurts (15 of 100) but never ends a run alone
inline constexpr float kVidaFuego =
    0.4f;  // the visible fireball outlasts the 0.08 s blast so the player sees what hit
inline constexpr float kLargoLlama = 2.9f;  // the jet's reach at full size; the flame's scale (0.65
                                            // or 0.85) shortens it to 1.9 or 2.5 units
inline constexpr float kAnchoLlamaBoca = 0.3f;  // narrow at the muzzle ...
inline constexpr float kAnchoLlamaPunta =
    1.1f;  // ... fanning out, so a sweep of the stick catches a crowd
inline constexpr float kFpsLlama = 14.0f;  // a flicker that reads as fire without strobing

// ---- the ranged enemy ----
inline constexpr float kTimeToShoot =
    1.6f;  // one shot every 1.6 s: a moving player dodges one shooter, several at once are a threat
inline constexpr float kShootDistance =
    6.5f;  // about half the screen's height: a shooter is on screen when it fires
inline constexpr float kFuerzaRange =
    150.0f;  // with the drag below about 2 units/s: shooters trail the horde instead of leading it
inline constexpr float kArrastreRange = 1.45f;  // stops within a step when it halts to aim
inline constexpr float kMasaRange = 1.0f;
inline constexpr float kRadioRange = 0.36f;  // the same body as a zombie: same doorways
inline constexpr float kAlcanceWaypointRange =
    0.35f;                              // a waypoint counts as reached a little inside a grid cell
inline constexpr int kPuntosRange = 2;  // twice a zombie: it is harder to reach
inline constexpr float kVelocidadBalaEnemiga =
    6.0f;  // about 1.3 times the character's walk: a side step beats it, standing still does not
inline constexpr float kRadioBalaEnemiga = 0.12f;

// ---- tombstones ----
inline constexpr int kTiempoMinLapida =
    8;  // waves every 8 to 14 s, so a grave left alone fills a room in a minute
inline constexpr int kTiempoMaxLapida = 15;
inline constexpr int kEnemigosLapida = 2;  // three zombies a wave: worth digging before the second
inline constexpr float kRadioCavar =
    0.55f;  // the character has to step onto the grave, not brush past it
inline constexpr float kLado3DLapida =
    0.7f;  // the grave's 3D trigger sits inside the 2D one, so a dig normally comes with its sound
inline constexpr float kRadioRalentizacion =
    1.6f;  // the slowed ring reaches a little past the spawn corners
inline constexpr Vec2 kSalidaLapida{
    -0.5f,
    -0.5f};  // zombies climb out at the grave's four corners (this point plus 0 or 1 each way)
inline constexpr float kEscalaBarraLapida =
    1.5f;  // the countdown bar readable on a phone, a little wider than the grave

// ---- the pause ----
inline constexpr float kLadoBotonPausa =
    84.0f;  // a thumb-sized pause control in the top-right corner, clear of both sticks
inline constexpr Vec2 kPosBotonPausa{-64.0f, -60.0f};
inline constexpr Vec2 kTamPanelPausa{
    560.0f, 380.0f};  // the panel leaves the frozen fight visible around it
inline constexpr float kOscuridadPausa = 0.55f;  // the dimmed world says "stopped" at a glance

}  // namespace lapida::content::combate
