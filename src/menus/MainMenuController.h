#pragma once
// The main menu's controller: the player's name and multiplier on the home page, the reward
// notice (coins or multiplier, with its picture and amount) and the play button.
#include <string>

#include "platform/engine/Component.h"

namespace lapida {

class Text;
class MapSelector;

class MainMenuController : public Component {
  public:
    enum class tipoRecompensa { MONEDAS = 0, DUPLICADOR = 1 };

    /// The newest menu's controller.
    static MainMenuController* instance;

    Text* usernameText = nullptr;
    Text* duplicadorText = nullptr;
    MapSelector* selector = nullptr;
    GameObject* panelInformativo = nullptr;
    GameObject* panelInformativoMoneda = nullptr;
    GameObject* panelInformativoDuplicador = nullptr;
    Text* textoCantidad = nullptr;
    /// Shown instead of the name while the player has none (may be null).
    GameObject* avisoSinNombre = nullptr;

    void start() override;
    /// Keeps the name in step with the profile (the settings panel may change it).
    void update() override;
    void onDestroy() override;

    /// The play button: starts the chosen map.
    void loadLevel();
    /// Shows the profile's multiplied-runs count.
    void refreshDuplicador();
    /// Shows the reward notice; `recompensa` is the amount, already formatted.
    void notificarRecompensa(tipoRecompensa tipo, const std::string& recompensa);
    /// The notice's close button.
    void cerrarNotificacion();
};

}  // namespace lapida
