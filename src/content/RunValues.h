#pragma once
// Every value a map scene sets on its run, in one place, each with its intent. Map scenes share
// them; a map that needs its own value overrides it where it builds its scene.

namespace lapida::content::run {

// ---- the character ----
inline constexpr float kVelocidad = 4.5f;            // a touch faster than zombies so running away works, not so fast that aiming is hard
inline constexpr float kDistanciaDash = 2.5f;        // a dash: out of a pinch, not across the room
inline constexpr float kVelocidadDash = 305.0f;      // the push that carries a dash kDistanciaDash (measured by the body test)
inline constexpr float kArrastrePersonaje = 12.0f;   // a bump is spent within a few centimetres: no drifting with the sticks idle
inline constexpr float kTiempoEntreDashes = 0.35f;   // a short rest so one swipe is one dash
inline constexpr float kTiempoDashInicial = 0.1f;    // the first dash pushes as long as the rest
inline constexpr float kRadioPersonaje = 0.38f;      // fits through every doorway of the maps with room to spare
inline constexpr float kRadioEscudo = 0.95f;         // the bubble clearly wider than the character
inline constexpr float kCamaraSuavizado = 4.0f;      // the camera keeps up on a phone without jitter
inline constexpr float kCamaraAltoMitad = 6.0f;      // 12 units of height on screen: room to see a horde coming

// ---- zombies ----
inline constexpr float kFuerzaZombie = 200.0f;       // with the drag below a top speed near 2.8 units/s
inline constexpr float kArrastreZombie = 1.45f;      // zombies stop quickly when frozen; no sliding through the crowd
inline constexpr float kMasaZombie = 1.0f;          // as heavy as the character: a crowd pushes, one zombie does not
inline constexpr float kRadioZombie = 0.36f;        // a little slimmer than the character, so a crowd still reads as bodies
inline constexpr float kAlcanceWaypoint = 0.35f;     // a waypoint counts as reached a little inside a grid cell
inline constexpr int kPuntosZombie = 1;
inline constexpr int kPrioridades = 100;              // claims rarely tie, so the horde spreads along corridors

// ---- pools and caps ----
inline constexpr int kMaxZombies = 150;               // reachable, so the pathfinding load steps down at 76 and 126
inline constexpr int kStockZombies = kMaxZombies;     // the whole horde made at load: no creation during play
inline constexpr int kStockRange = 12;                // every shooter made at load
inline constexpr int kMaxRange = 12;                  // a dozen shooters keep the player moving without a bullet hell
inline constexpr int kStockLapidas = 6;               // every grave made at load
inline constexpr int kMaxLapidas = 6;                 // at most six graves to dig at once
inline constexpr int kStockBalas = 40;                // two seconds of fire in flight
inline constexpr int kStockBalasExplosivas = 20;      // a pick-up's worth in flight; used ones are replaced as they burst
inline constexpr int kStockBalasEnemigas = 40;        // a dozen shooters firing for a few seconds

// ---- spawner ----
inline constexpr float kDistanciaSpawn = 11.0f;       // the whole walkable square of a map
inline constexpr int kTopeEnemigo = 3;                // a zombie attempt every 0–2 s, faster as the run goes on
inline constexpr int kTopeRange = 14;                 // a ranged enemy every few seconds at most
inline constexpr int kTopeLapida = 22;                // tombstones are events, not wallpaper
inline constexpr int kRangoEnemigo = 6;               // never spawn in the player's face
inline constexpr int kRangoRange = 7;                 // shooters appear beyond their own shooting distance
inline constexpr int kRangoLapida = 4;                // a grave may rise nearby: it is a target, not an ambush

// ---- revive ----
inline constexpr int kPrecioVida = 750;               // about two good runs of coins for a second chance
inline constexpr const char* kAdUnitVidaExtra = "lapida-rewarded-revive";  // the ad unit that pays "Vida" (assets/ads)

}  // namespace lapida::content::run
