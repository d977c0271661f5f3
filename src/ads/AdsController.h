#pragma once
// The menu's rewarded ads: one live controller (`Instance`) kept across scene loads, which loads
// the next ad for the number of ads already watched and pays what the ad's unit reports
// ("Monedas": coins, "Duplicador": a coin multiplier). The first four ads use four units of their
// own, every later one the last unit. A failed load is asked again after a growing pause, never
// in a tight loop while offline.
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/net/Backoff.h"
#include "platform/services/MobileAds.h"

namespace lapida {

struct SceneInfo;

class AdsController : public Component {
  public:
    static AdsController* Instance;

    /// The ad loading, loaded or on screen; at most one.
    std::unique_ptr<services::RewardedAd> rewarded;
    // Units of the 1st to 4th ad and of every later one (assets/ads/ad-units.json holds their
    // rewards, matching the ad button's amounts).
    std::string adUnitIdBonificado1 = "lapida-rewarded-1";
    std::string adUnitIdBonificado2 = "lapida-rewarded-2";
    std::string adUnitIdBonificado3 = "lapida-rewarded-3";
    std::string adUnitIdBonificado4 = "lapida-rewarded-4";
    std::string adUnitIdBonificadoFinal = "lapida-rewarded-final";
    /// Rewarded ads this account has been paid for; kept in the backend's "AdsSeen".
    int numberadsSeen = 0;

    /// Takes over from an older controller (whose object goes).
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    /// The main menu (build index 1) has loaded: the next ad starts loading.
    void onSceneLoaded(const SceneInfo& info) override;

    /// The unit of the next ad for `vistos` ads watched.
    const std::string& unidadPara(int vistos) const;
    /// Drops the ad held and loads a new one for `numberadsSeen`.
    void RequestRewardedAd();
    /// Shows the loaded ad; with none loaded asks for one (the player presses again later).
    void ShowRewardedAd();

    void HandleUserEarnedReward(services::RewardedAd& ad, const services::Reward& reward);
    void HandleRewardedAdClosed(services::RewardedAd& ad);
    void HandleRewardedAdFailedToLoad(services::RewardedAd& ad, const services::AdError& error);
    void HandleRewardedAdFailedToShow(services::RewardedAd& ad, const services::AdError& error);
    /// Pays `reward` a moment after it was earned (on game time, so once the ad has closed).
    Routine manejarRecompensa(services::Reward reward);

    /// The reported amount as whole coins: nearest, halves to the even neighbour (2.5 → 2).
    static int cantidadEntera(double amount);

    /// The pause before the next load after failures (1 s doubling to 60 s, jittered).
    const net::Backoff& reintentos() const { return reintentos_; }

  private:
    net::Backoff reintentos_{{.first = 1.0, .cap = 60.0}};
};

}  // namespace lapida
