#pragma once
// Counters of what happened in a run, for the bot's summary and the benchmarks. Game code only
// ever increments them; nothing in play reads them.
namespace lapida {

struct RunStats {
    int kills = 0;
    int deaths = 0;
    int revives = 0;
    int shots = 0;
    int explosions = 0;
    int tombstonesPlaced = 0;
    int tombstonesDug = 0;
    int rangedShots = 0;
    int pauses = 0;
    int maxZombies = 0;
    int maxRanged = 0;
    int coinsEarned = 0;     // paid at the end of runs (bonus and multiplier included)
    int upgradesBought = 0;  // counted by the autoplayer as it buys
    struct Pickups {
        int shield = 0, clock = 0, bombs = 0, fuel = 0, medkit = 0, lifeOrb = 0, explosiveAmmo = 0;
    } pickups;

    static RunStats& current() {
        static RunStats s;
        return s;
    }
    static void reset() { current() = RunStats{}; }
};

}  // namespace lapida
