#pragma once
// The drawing functions behind ArtLibrary's table, one per sprite (or per animation, taking the
// frame index). Internal to the art folder: other code asks ArtLibrary by name.

#include "content/art/Image.h"
#include "content/art/Raster.h"

namespace lapida::art::sprites {

// Shared finishing pass for everything that stands on the floor: dark outline, soft shadow.
void finishActor(Canvas& c, float outline = 1.5f, float shadowBlur = 6);
// Points of an n-pointed star (outer radius ro, inner ri), first point at angle `rot`.
std::vector<Vec> star(float cx, float cy, float ro, float ri, int n, float rot = -1.5708f);

// Actors (frame -1 = idle, 0..3 = walk cycle)
Image character(int frame);
Image zombie(int frame);
Image ranged(int frame);

// Tombstone and its parts
Image tombstone(int);
Image tombstoneBarBack(int);
Image tombstoneBarFill(int);
Image slowArea(int);

// Shots and effects
Image bulletNormal(int);
Image bulletExplosive(int);
Image bulletEnemy(int);
Image flame(int frame);
Image explosion(int frame);
Image shieldBubble(int);

// Pick-ups
Image pickupShield(int);
Image pickupClock(int);
Image pickupBomb(int kind);  // 1 tombstones, 2 enemies, 3 everything
Image pickupFuel(int);
Image pickupMedkit(int);
Image pickupLifeOrb(int);
Image pickupExplosiveAmmo(int);

// Maps: floors, walls and furniture (the variant picks the piece)
enum HouseTile {
    HouseWood,
    HouseTiles,
    HouseCarpet,
    HouseWall,
    HouseBed,
    HouseSofa,
    HouseTable,
    HouseWardrobe
};
enum RestaurantTile { RestCheck, RestDining, RestWall, RestTable, RestCounter, RestStove };
enum GraveyardTile { GraveGrass, GravePath, GraveHedge, GraveWall, GraveTree };
Image house(int piece);
Image restaurant(int piece);
Image graveyard(int piece);

// Menu pictures of the three maps (0 house, 1 restaurant, 2 graveyard)
Image mapPreview(int map);

// Interface
Image healthBar(int fill);  // 0 back, 1 fill
Image dashBar(int fill);
Image stickBase(int);
Image stickHandle(int);
Image panel(int);
Image button(int pressed);
enum Icon {
    IconCoin,
    IconMultiplier,
    IconSettings,
    IconPause,
    IconSoundOn,
    IconSoundOff,
    IconPlay,
    IconTrophy,
    IconMap,
    IconUpgrade,
    IconHome,
    IconDash,
    IconPoints,
    IconClock
};
Image icon(int which);
Image white(int);

// Run feedback, white so that a tint gives their colour
Image feedback(int which);  // 0 ring under the hero, 1 arrow, 2 soft puff, 3 edge glow

}  // namespace lapida::art::sprites
