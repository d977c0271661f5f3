#pragma once
// The revive panel tells the truth: when the coins fall short its coins button is greyed, cannot
// be pressed and says how many the player has; the advertisement is the main choice.
#include "platform/engine/Component.h"

namespace lapida {

class Button;
class Image;
class Text;

class PanelRevivir : public Component {
  public:
    Button* botonMonedas = nullptr;
    Image* fondoMonedas = nullptr;
    Text* textoMonedas = nullptr;
    int precio = 750;

    void onEnable() override;
    /// The coins buy the revive (the run controller's own rule: strictly more than the price).
    bool alcanza() const;
};

}  // namespace lapida
