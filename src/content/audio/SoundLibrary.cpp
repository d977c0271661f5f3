/*
 * Finds a sound's synthesis function by name and runs it on demand. One constant table backs every
 * lookup: names() exposes it, find() scans it, make() runs the entry that find() returns, and
 * bakeAll() runs the whole table in order. No clip is kept here, so each make() or bakeAll() call
 * does the full synthesis again, and a caller should hold on to a clip it wants to replay.
 */
#include "content/audio/SoundLibrary.h"

#include "content/audio/SoundMakers.h"

namespace lapida::synth {

namespace {
using namespace sounds;

const std::vector<SoundInfo>& table() {
    // Built on the first call and kept until the program ends, so references from names() and
    // pointers from find() stay valid. The loop flag of an entry is separate from the one inside
    // the clip its function returns, so the two must be kept in step.
    static const std::vector<SoundInfo> t = {
        {"horde_loop", hordeLoop, true, "horde, volume follows the enemies in play"},
        {"ambience_house", ambienceHouse, true, "background of the house map"},
        {"ambience_restaurant", ambienceRestaurant, true, "background of the restaurant map"},
        {"ambience_graveyard", ambienceGraveyard, true, "background of the graveyard map"},
        {"shot", shot, false, "every shot of the character and of the ranged enemy"},
        {"bomb_explosion", bombExplosion, false, "a bomb pick-up going off"},
        {"flamethrower_loop", flamethrowerLoop, true, "the flamethrower while it burns"},
        {"explosive_bullet_explosion", bulletExplosion, false, "an explosive bullet's blast"},
        {"death", death, false, "the character dies"},
        {"hit", hit, false, "the character is hurt"},
        {"pickup", pickup, false, "a pick-up is taken, the shield goes up"},
        {"digging", digging, false, "a tombstone is dug out"},
        {"shield_hit", shieldHit, false, "something hits the shield"},
        {"clock_freeze", clockFreeze, false, "the clock pick-up freezes the world"},
        {"clock_tick_loop", clockTickLoop, true, "the clock ticking while the world is frozen"},
        {"menu_music_loop", menuMusicLoop, true, "menu music"},
        {"button", button, false, "menu button"},
        {"slider", slider, false, "menu slider step"},
        {"coin", coin, false, "coins received"},
        {"cash_register", cashRegister, false, "a purchase"},
    };
    return t;
}
}  // namespace

const std::vector<SoundInfo>& SoundLibrary::names() {
    return table();
}

const SoundInfo* SoundLibrary::find(std::string_view name) {
    // The match compares characters, not addresses, and is case-sensitive.
    for (const SoundInfo& s : table())
        if (name == s.name) return &s;
    return nullptr;
}

PcmClip SoundLibrary::make(std::string_view name) {
    const SoundInfo* s = find(name);
    return s ? s->make() : PcmClip{};
}

std::vector<std::pair<std::string, PcmClip>> SoundLibrary::bakeAll() {
    std::vector<std::pair<std::string, PcmClip>> out;
    out.reserve(table().size());
    for (const SoundInfo& s : table()) out.emplace_back(s.name, s.make());
    return out;
}

}  // namespace lapida::synth
