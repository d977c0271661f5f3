#pragma once
// What the shop's rewards tell the main menu (MainMenuController): the reward notice (kind and
// amount as text) and the multiplier label. One place, so the ads and the daily reward speak to
// the menu alike; with no menu up a reward is paid unseen.
#include <string>

namespace lapida {

enum class TipoAviso { MONEDAS = 0, DUPLICADOR = 1 };

/// Shows the main menu's reward notice, when a menu is up.
void avisarRecompensa(TipoAviso tipo, const std::string& recompensa);
/// Refreshes the main menu's multiplier label, when a menu is up.
void refrescarDuplicador();

}  // namespace lapida
