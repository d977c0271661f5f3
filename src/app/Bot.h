#pragma once
// The autoplayer: drives the sticks and the dash the way a player's fingers would. It only sees
// what a player sees on screen (positions of the character, enemies, items and walls) and only
// acts through the sticks, the finger count and the on-screen buttons.
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/pathfinding/Pathfinder.h"

namespace lapida {

class Bot : public EngineSystem {
public:
    /// `playAgain`: at the end of a run the bot presses "play again" rather than stopping there.
    Bot(std::uint64_t seed, bool playAgain) : rng_(seed ^ 0xB07B07ull), playAgain_(playAgain) {}
    void frameStart() override;

private:
    Vec2 chooseMove(Vec2 pos);
    Vec2 chooseAim(Vec2 pos);
    float clearance(Vec2 from, Vec2 dir, float maxDist) const;
    /// The direction to walk to reach `target` along the map's grid.
    Vec2 towards(Vec2 pos, Vec2 target);
    /// The nearest free item worth the way from `pos`, if any (see chooseMove).
    struct ItemGoal {
        bool found = false;
        Vec2 at{};
        float distance = 0;
        std::uint64_t id = 0;
    };
    ItemGoal chooseItem(Vec2 pos, const std::vector<Vec2>& threats, double now);
    void handleRevivePanel();
    /// Now and then a short break through the run's pause control. True while the run is paused
    /// (the fingers are off the sticks).
    bool handlePause(Engine& e);
    /// The results: read them, then back to the menu (a run started there) or straight again.
    void handleResults(Engine& e);
    /// The menu: closes notices, buys the cheapest upgrade it can afford, picks a map, plays.
    void handleMenu(Engine& e);
    /// Presses the named button when it is there, active and at least `pause` seconds after the
    /// last press, as a player's finger would. True when it pressed.
    bool press(Engine& e, const char* name, double pause = 0.4);

    Random rng_;
    bool playAgain_ = false;
    double resultsSince_ = -1;
    double lastPress_ = -1e9;
    double menuSince_ = -1;
    bool sawMenu_ = false;      // the runs start from the menu: go back there after each
    int mapTurn_ = 0;           // map1 and map2 in turn (both keep records)
    int buyTries_ = 0;          // on this visit to the menu
    int coinsBeforeBuy_ = -1;
    bool buying_ = false;
    bool equipmentShown_ = false;
    Vec2 anchor_{};          // where the bot was when the stuck check last looked
    double anchorAt_ = -1e9;
    double breakOutUntil_ = -1;
    Pathfinder pathfinder_;
    std::vector<Vec2> route_;
    std::size_t routeIdx_ = 0;
    Vec2 routeTarget_{1e9f, 1e9f};
    double routeAt_ = -1;
    Vec2 wanderGoal_{};
    double wanderUntil_ = -1;
    int dashCooldownFrames_ = 0;
    int holdAimOffFrames_ = 0;
    std::uint64_t chasedItem_ = 0;  // the item being walked to, since chaseSince_
    double chaseSince_ = -1;
    std::vector<std::uint64_t> givenUp_;  // items chased too long (in furniture, a running orb)
    bool runSeen_ = false;                // this map scene's pause schedule is set
    double nextPauseAt_ = -1;             // game time of the next break
    double pausedSince_ = -1;             // unscaled time the break began
    double pauseLength_ = 0;
    bool adRequested_ = false;
    double panelSince_ = -1;
};

}  // namespace lapida
