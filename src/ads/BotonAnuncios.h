#pragma once
// The shop's ad button: shows what the next ad pays (a coin or a multiplier picture and the
// amount) and, pressed, shows the ad.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class GameObject;
class Text;

class BotonAnuncios : public Component {
  public:
    Ref<GameObject> imagenMoneda;
    Ref<GameObject> imagenDuplicador;
    /// The amount shown for the 1st to 4th ad and for every later one; the same amounts the ad
    /// units pay (assets/ads/ad-units.json).
    std::array<int, 5> cantidades{100, 100, 250, 200, 300};
    Ref<Text> textoRecompensa;

    /// Shows what the ad after `AdsController::Instance->numberadsSeen` ads pays.
    void start() override;
    /// Bound to the button: shows the loaded ad, or asks for one.
    void verAnuncio();
    /// The picture and amount for `number` ads watched (below 0 counts as four or more).
    void changeReward(int number);
};

}  // namespace lapida
