/*
 * Each tab has the menu load its map, then slides the panel to that map's page; without a menu it
 * only slides.
 */
#include "online/rankingScroll.h"

#include "online/RankingsMenuController.h"
#include "platform/engine/GameObject.h"

namespace lapida {

void rankingScroll::start() {
    // A menu assigned beforehand is kept; otherwise it is looked up beside this component.
    if (!rankingMenu) rankingMenu = getComponent<RankingsMenuController>();
    slideRoutines.clear();
}

void rankingScroll::Map1() {
    if (rankingMenu) rankingMenu->ShowAllLeaderboardsOfMap(1);
    beginSlide(kPosicionMapa1);
}

void rankingScroll::Map2() {
    if (rankingMenu) rankingMenu->ShowAllLeaderboardsOfMap(2);
    beginSlide(kPosicionMapa2);
}

}  // namespace lapida
