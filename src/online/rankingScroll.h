#pragma once
// The leaderboards' two map tabs: each shows its map and slides the panel holding both pages
// (map 2's page 1500 units right of map 1's) with the menus' shared slide.
#include "menus/SlidingPages.h"

namespace lapida {

class RankingsMenuController;

class rankingScroll : public SlidingPages {
public:
    enum class PanelType { MAP1 = 0, MAP2 = 1 };
    static constexpr float kPosicionMapa1 = 0;
    static constexpr float kPosicionMapa2 = -1500;

    RankingsMenuController* rankingMenu = nullptr;

    rankingScroll() { panelAxis = SlideAxis::X; }
    void start() override;
    void Map1();
    void Map2();
};

}  // namespace lapida
