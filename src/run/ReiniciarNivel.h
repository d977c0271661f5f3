#pragma once
// The two controls of "GameOver": back to the main menu, or another run on the map just played.
#include <optional>

#include "core/MapaPartida.h"
#include "platform/engine/Component.h"

namespace lapida {

class ReiniciarNivel : public Component {
public:
    /// The map of the run that just ended (taken at start).
    std::optional<Mapa> selector;

    void start() override;
    void gotoMenu();
    /// Loads the map's scene again: "Mapa1", "Mapa2", or "GameScene" for map3 (as the menu does).
    void playAgain();
};

}  // namespace lapida
