#include "ads/BotonAnuncios.h"

#include <string>

#include "ads/AdsController.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace lapida {

void BotonAnuncios::start() {
    if (AdsController::Instance) changeReward(AdsController::Instance->numberadsSeen);
}

void BotonAnuncios::verAnuncio() {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd();
}

void BotonAnuncios::changeReward(int number) {
    // The 1st and 3rd ads pay coins, the 2nd, 4th and every later one a multiplier.
    int i = number < 0 || number >= 4 ? 4 : number;
    bool moneda = i == 0 || i == 2;
    if (GameObject* m = imagenMoneda.get()) m->setActive(moneda);
    if (GameObject* d = imagenDuplicador.get()) d->setActive(!moneda);
    if (Text* t = textoRecompensa.get()) t->setText(std::to_string(cantidades[i]));
}

}  // namespace lapida
