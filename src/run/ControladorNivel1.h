#pragma once
// The run controller: creates the character, hands it the sticks, prepares the revive
// advertisement and handles the character's death (the single revive, or the end of the run).
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace lapida {

class CharacController;
class Movimiento_personaje;
class GeneracionEnemigos;
class Pull;
namespace services {
class RewardedAd;
struct Reward;
struct AdError;
}  // namespace services

class ControladorNivel1 : public Component {
public:
    Prefab personaje;
    GameObject* joystickMov = nullptr;
    GameObject* joystickDisp = nullptr;
    static GameObject* pers;
    bool vidaExtra = true;
    std::string adUnitIdBonificadoVidaExtra;
    std::shared_ptr<services::RewardedAd> rewarded;
    GameObject* panel = nullptr;
    CharacController* chacControll = nullptr;
    Movimiento_personaje* mov = nullptr;
    GeneracionEnemigos* g = nullptr;
    Pull* pull = nullptr;
    int PRECIOVIDA = 750;
    Vec3 initialCharacterPosition{};

    void awake() override;
    void start() override;
    void onDestroy() override;

    void menuFinPartida();
    void acabarPartida();
    void comprarVida();
    void ShowRewardedAd();
    void pararTiempo();
    void reanudarTiempo();
    void verAnuncioFin();

    void HandleUserEarnedReward(services::RewardedAd& sender, const services::Reward& reward);
    void HandleRewardedAdFailedToLoad(services::RewardedAd& sender, const services::AdError& error);
    void HandleRewardedAdFailedToShow(services::RewardedAd& sender, const services::AdError& error);

private:
    void revivirPasos();
};

}  // namespace lapida
