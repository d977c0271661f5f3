/*
 * Keeps one static list that ties each sprite name to a drawing function and the variant to call
 * it with, and answers lookups from that list. A single image is drawn on demand through make,
 * while bakeAll draws the whole list in order. During bakeAll a thread-local pointer exposes the
 * partial result, so a drawing function that calls back into make receives a copy of an image that
 * is already done. The baked result can be paired with names() by index, so both must keep the
 * same order.
 */
#include "content/art/ArtLibrary.h"

#include "content/art/SpriteMakers.h"

namespace lapida::art {

namespace {
using namespace sprites;
// Short names that keep the rows below on one line. Fields are filled by position, so a row that
// sets the slice or the tile flag has to spell out the pivot and space before it, even where they
// equal the defaults.
constexpr auto W = SpriteSpace::World;
constexpr auto U = SpriteSpace::Ui;

// Built on the first call and kept until the program ends, so the references from names() and the
// pointers from find stay valid. A sprite composed of others belongs after them, because bakeAll
// can reuse only what it has already drawn; this is why the map previews follow the house,
// restaurant and graveyard pieces.
const std::vector<SpriteInfo>& table() {
    // name, drawing function, variant, pivot x, pivot y, space, nine-slice border, tiles
    static const std::vector<SpriteInfo> t = {
        {"character_idle_0", character, -1},
        {"character_walk_0", character, 0},
        {"character_walk_1", character, 1},
        {"character_walk_2", character, 2},
        {"character_walk_3", character, 3},
        {"zombie_walk_0", zombie, 0},
        {"zombie_walk_1", zombie, 1},
        {"zombie_walk_2", zombie, 2},
        {"zombie_walk_3", zombie, 3},
        {"ranged_idle", ranged, -1},
        {"ranged_walk_0", ranged, 0},
        {"ranged_walk_1", ranged, 1},
        {"ranged_walk_2", ranged, 2},
        {"ranged_walk_3", ranged, 3},
        {"tombstone", tombstone, 0},
        {"tombstone_bar_back", tombstoneBarBack, 0, 0.0f, 0.5f},
        {"tombstone_bar_fill", tombstoneBarFill, 0, 0.0f, 0.5f},
        {"slow_area", slowArea, 0},
        {"bullet_normal", bulletNormal, 0},
        {"bullet_explosive", bulletExplosive, 0},
        {"bullet_enemy", bulletEnemy, 0},
        // The flame's base is its pivot: put it at the muzzle.
        {"flame_0", flame, 0, 0.04f, 0.5f},
        {"flame_1", flame, 1, 0.04f, 0.5f},
        {"flame_2", flame, 2, 0.04f, 0.5f},
        {"explosion_0", explosion, 0},
        {"explosion_1", explosion, 1},
        {"explosion_2", explosion, 2},
        {"explosion_3", explosion, 3},
        {"explosion_4", explosion, 4},
        {"explosion_5", explosion, 5},
        {"shield_bubble", shieldBubble, 0},
        {"pickup_shield", pickupShield, 0},
        {"pickup_clock", pickupClock, 0},
        {"pickup_bomb1", pickupBomb, 1},
        {"pickup_bomb2", pickupBomb, 2},
        {"pickup_bomb3", pickupBomb, 3},
        {"pickup_fuel", pickupFuel, 0},
        {"pickup_medkit", pickupMedkit, 0},
        {"pickup_life_orb", pickupLifeOrb, 0},
        {"pickup_explosive_ammo", pickupExplosiveAmmo, 0},
        {"house_floor_wood", house, HouseWood, 0.5f, 0.5f, W, 0, true},
        {"house_floor_tile", house, HouseTiles, 0.5f, 0.5f, W, 0, true},
        {"house_floor_carpet", house, HouseCarpet, 0.5f, 0.5f, W, 0, true},
        {"house_wall", house, HouseWall, 0.5f, 0.5f, W, 0, true},
        {"house_bed", house, HouseBed},
        {"house_sofa", house, HouseSofa},
        {"house_table", house, HouseTable},
        {"house_wardrobe", house, HouseWardrobe},
        {"restaurant_floor_checker", restaurant, RestCheck, 0.5f, 0.5f, W, 0, true},
        {"restaurant_floor_dining", restaurant, RestDining, 0.5f, 0.5f, W, 0, true},
        {"restaurant_wall", restaurant, RestWall, 0.5f, 0.5f, W, 0, true},
        {"restaurant_table", restaurant, RestTable},
        {"restaurant_counter", restaurant, RestCounter},
        {"restaurant_stove", restaurant, RestStove},
        {"graveyard_grass", graveyard, GraveGrass, 0.5f, 0.5f, W, 0, true},
        {"graveyard_path", graveyard, GravePath, 0.5f, 0.5f, W, 0, true},
        {"graveyard_hedge", graveyard, GraveHedge, 0.5f, 0.5f, W, 0, true},
        {"graveyard_wall", graveyard, GraveWall, 0.5f, 0.5f, W, 0, true},
        {"graveyard_tree", graveyard, GraveTree},
        {"map_preview_house", mapPreview, 0, 0.5f, 0.5f, U},
        {"map_preview_restaurant", mapPreview, 1, 0.5f, 0.5f, U},
        {"map_preview_graveyard", mapPreview, 2, 0.5f, 0.5f, U},
        {"healthbar_back", healthBar, 0, 0.0f, 0.5f},
        {"healthbar_fill", healthBar, 1, 0.0f, 0.5f},
        {"dashbar_back", dashBar, 0, 0.0f, 0.5f, U},
        {"dashbar_fill", dashBar, 1, 0.0f, 0.5f, U},
        {"stick_base", stickBase, 0, 0.5f, 0.5f, U},
        {"stick_handle", stickHandle, 0, 0.5f, 0.5f, U},
        {"panel", panel, 0, 0.5f, 0.5f, U, 32},
        {"button", button, 0, 0.5f, 0.5f, U, 34},
        {"button_pressed", button, 1, 0.5f, 0.5f, U, 34},
        {"icon_coin", icon, IconCoin, 0.5f, 0.5f, U},
        {"icon_multiplier", icon, IconMultiplier, 0.5f, 0.5f, U},
        {"icon_settings", icon, IconSettings, 0.5f, 0.5f, U},
        {"icon_pause", icon, IconPause, 0.5f, 0.5f, U},
        {"icon_sound_on", icon, IconSoundOn, 0.5f, 0.5f, U},
        {"icon_sound_off", icon, IconSoundOff, 0.5f, 0.5f, U},
        {"icon_play", icon, IconPlay, 0.5f, 0.5f, U},
        {"icon_trophy", icon, IconTrophy, 0.5f, 0.5f, U},
        {"icon_map", icon, IconMap, 0.5f, 0.5f, U},
        {"icon_upgrade", icon, IconUpgrade, 0.5f, 0.5f, U},
        {"icon_home", icon, IconHome, 0.5f, 0.5f, U},
        {"white", white, 0, 0.5f, 0.5f, U},
        {"icon_dash", icon, IconDash, 0.5f, 0.5f, U},
        {"icon_points", icon, IconPoints, 0.5f, 0.5f, U},
        {"icon_clock", icon, IconClock, 0.5f, 0.5f, U},
        {"fx_ring", feedback, 0},
        {"fx_arrow", feedback, 1, 0.5f, 0.5f, U},
        {"fx_puff", feedback, 2},
        {"fx_edge", feedback, 3, 0.5f, 0.0f, U},
    };
    return t;
}
}  // namespace

const std::vector<SpriteInfo>& ArtLibrary::names() {
    return table();
}

const SpriteInfo* ArtLibrary::find(std::string_view name) {
    // A linear scan that compares the text, not the pointers. The first match wins, so a second
    // row with the same name could never be reached through here.
    for (const SpriteInfo& s : table())
        if (name == s.name) return &s;
    return nullptr;
}

namespace {
// While bakeAll runs on this thread, sprites built from other sprites (the map pictures) take
// the ones already baked instead of drawing them again.
thread_local const std::vector<std::pair<std::string, Image>>* tBaking = nullptr;
}  // namespace

Image ArtLibrary::make(std::string_view name) {
    // Non-null only on the thread that is inside bakeAll; other threads take the normal path
    // below. The image is returned by value, so the caller may change it without touching the
    // baked one.
    if (tBaking)
        for (const auto& [n, img] : *tBaking)
            if (n == name) return img;
    // Reached when no bake is running, or when the wanted sprite comes later in the table than the
    // one being drawn. It is then drawn on the spot, and again when bakeAll gets to its own row.
    const SpriteInfo* s = find(name);
    return s ? s->make(s->variant) : Image();
}

std::vector<std::pair<std::string, Image>> ArtLibrary::bakeAll() {
    std::vector<std::pair<std::string, Image>> out;
    out.reserve(table().size());
    // Published while still empty, so that make sees the list grow row by row.
    tBaking = &out;
    // The image is finished before emplace_back touches the vector, so a nested make never walks
    // the list while it is being changed.
    for (const SpriteInfo& s : table()) out.emplace_back(s.name, s.make(s.variant));
    // The pointer refers to a local vector and must not outlive this call; a later make would
    // otherwise read through it.
    tBaking = nullptr;
    return out;
}

std::vector<std::string> ArtLibrary::frames(std::string_view prefix) {
    std::vector<std::string> out;
    // Counts up until a name is missing, so a gap in the numbering cuts the animation short.
    // "explosion" gives explosion_0 to explosion_5 and stops at 6; "pickup_bomb" gives nothing,
    // because its rows are named pickup_bomb1 to pickup_bomb3, without the underscore.
    for (int i = 0;; ++i) {
        std::string n = std::string(prefix) + "_" + std::to_string(i);
        if (!find(n)) break;
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace lapida::art
