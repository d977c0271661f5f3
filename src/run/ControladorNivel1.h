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
class generadorPowerUps;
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

    /// Lets the power-up spawner hand `personaje` (its health and its weapon) the strengths of
    /// the run's upgrades, and keep its drops away from it.
    static void conectarPowerUps(generadorPowerUps& g, GameObject& personaje);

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
