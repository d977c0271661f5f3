#pragma once
// The main menu's pages that other parts of the game fill. The menu scene makes each page (a
// full reference-canvas frame, 1480 x 740, with its tab) and hands it to its builder; each builder
// lives in its own file so the menu, the shop, the leaderboards and the settings grow apart.
#include <string>

#include "platform/engine/Engine.h"

namespace lapida::content {

/// EQUIPMENT: the seven upgrade branches and the buy panel.
void buildEquipmentPage(Engine& engine, GameObject& page);
/// SHOP: rewarded ads and the daily reward.
void buildShopPage(Engine& engine, GameObject& page);
/// RANKING: the two maps' leaderboards.
void buildRankingPage(Engine& engine, GameObject& page);
/// The settings panel (opened from the home page).
void buildSettingsPanel(Engine& engine, GameObject& panel);

/// The page the menu opens on, from the command line (--menu-page), for screenshots and checks:
/// "HOME", "MAPS", "RANKING", "EQUIPMENT" or "SHOP"; "EQUIPMENT:E" also shows a branch and
/// "EQUIPMENT:E:E4" opens an upgrade's buy panel ("EQUIPMENT:E:E4:BUY" also presses its buy
/// button); "SHOP:2" watches two ads. Empty: the home page as usual.
void setStartPage(std::string page);
const std::string& startPage();
/// Opens startPage() once the menu has started (the menu scene calls it as it builds).
void openStartPage(Engine& engine);

}  // namespace lapida::content
