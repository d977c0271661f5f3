/*
 * Runs a loop of rewarded ads: request, show, pay, request the next. Loading the menu scene starts
 * it; the request picks the unit from numberadsSeen and hooks up four handlers, of which the
 * earned reward starts the payment routine and a failed load schedules another request. The
 * routine raises the count before it updates the button and requests again, so both already work
 * with the next ad's number.
 */
#include "ads/AdsController.h"

#include <climits>
#include <cmath>
#include <exception>

#include "ads/AvisoRecompensa.h"
#include "ads/BotonAnuncios.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida {

AdsController* AdsController::Instance = nullptr;

namespace {
constexpr int kIndiceMenu = 1;         // the main menu's place in the build list
constexpr float kEsperaPago = 0.1f;    // game seconds between the reward and the payment
constexpr const char* kReintento = "RequestRewardedAd";
}  // namespace

void AdsController::awake() {
    if (Instance && Instance != this) Engine::get().destroy(&Instance->gameObject());
    Instance = this;
    // A new account starts watching from the first unit again.
    DatosJugador::newPlayerHook = [] {
        // Looked up when the hook runs, as the controller that set it may have been replaced
        // since.
        if (AdsController::Instance) AdsController::Instance->numberadsSeen = 0;
    };
}

void AdsController::start() {
    services::MobileAds::initialize([] {});
    Engine::get().dontDestroyOnLoad(&gameObject());
}

// No load event is subscribed to, so a successful load is noticed here by polling.
void AdsController::update() {
    // A load that went through ends the run of failures: the next one waits 1 s again.
    if (reintentos_.failures() > 0 && rewarded && rewarded->isLoaded()) reintentos_.succeeded();
}

void AdsController::onDestroy() {
    // A replaced controller may be destroyed after its successor took Instance, and must not clear
    // it.
    if (Instance == this) Instance = nullptr;
}

void AdsController::onSceneLoaded(const SceneInfo& info) {
    if (info.buildIndex == kIndiceMenu) RequestRewardedAd();
}

const std::string& AdsController::unidadPara(int vistos) const {
    switch (vistos) {
        case 0: return adUnitIdBonificado1;
        case 1: return adUnitIdBonificado2;
        case 2: return adUnitIdBonificado3;
        case 3: return adUnitIdBonificado4;
        default: return adUnitIdBonificadoFinal;
    }
}

void AdsController::RequestRewardedAd() {
    cancelInvoke(kReintento);  // this request is the one a pending retry would have made
    using services::RewardedAd;
    rewarded = std::make_unique<RewardedAd>(unidadPara(numberadsSeen));
    // The handlers go on before loadAd, so a load that fails at once still reaches them.
    rewarded->onUserEarnedReward().subscribe(
        *this, [this](RewardedAd& a, const services::Reward& r) { HandleUserEarnedReward(a, r); });
    rewarded->onAdClosed().subscribe(*this, [this](RewardedAd& a) { HandleRewardedAdClosed(a); });
    rewarded->onAdFailedToLoad().subscribe(
        *this, [this](RewardedAd& a, const services::AdError& e) { HandleRewardedAdFailedToLoad(a, e); });
    rewarded->onAdFailedToShow().subscribe(
        *this, [this](RewardedAd& a, const services::AdError& e) { HandleRewardedAdFailedToShow(a, e); });
    rewarded->loadAd(services::AdRequest{});
}

// A press while a retry is pending loads at once, since the request cancels the wait.
void AdsController::ShowRewardedAd() {
    if (rewarded && rewarded->isLoaded())
        rewarded->show();
    else
        RequestRewardedAd();
}

void AdsController::HandleUserEarnedReward(services::RewardedAd&, const services::Reward& reward) {
    startRoutine(manejarRecompensa(reward));
}

void AdsController::HandleRewardedAdClosed(services::RewardedAd&) { Log::warning("Anuncio se cerro"); }

void AdsController::HandleRewardedAdFailedToLoad(services::RewardedAd&, const services::AdError&) {
    // Offline every load fails at once: ask again after a growing pause, not in a tight loop.
    float espera = static_cast<float>(reintentos_.failed());
    invoke(kReintento, espera, [this] { RequestRewardedAd(); });
    Log::warning("Anuncio no se pudo cargar");
}

void AdsController::HandleRewardedAdFailedToShow(services::RewardedAd&, const services::AdError&) {
    Log::warning("Anuncio no se pudo mostrar");
}

int AdsController::cantidadEntera(double amount) {
    if (!std::isfinite(amount)) return 0;
    double r = std::nearbyint(amount);  // the default rounding: to nearest, halves to even
    // Settles exact halves whatever the rounding mode: 2.5 gives 2 * round(1.25) = 2, and 3.5
    // gives 2 * round(1.75) = 4.
    if (std::fabs(amount - std::trunc(amount)) == 0.5) r = 2.0 * std::round(amount / 2.0);
    // Clamped before the cast, as converting a double outside int's range is undefined.
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return static_cast<int>(r);
}

// Takes the reward by value: the routine outlives the event whose reference it came from.
Routine AdsController::manejarRecompensa(services::Reward reward) {
    co_await waitSeconds(kEsperaPago);
    ++numberadsSeen;
    DatosJugador* dj = DatosJugador::Dj;
    if (dj) {
        // A save that throws a std::exception is logged and the payment goes on.
        try {
            dj->SetUserData();
        } catch (const std::exception& e) {
            Log::warning(std::string("erroral guardar datos ") + e.what());
        }
    }
    if (BotonAnuncios* boton = Engine::get().findObjectOfType<BotonAnuncios>())
        boton->changeReward(numberadsSeen);
    else
        Log::error("boton anuncios no existe");
    int cantidad = cantidadEntera(reward.amount);
    if (reward.type == "Monedas") {
        if (dj) dj->anadirMonedasSimple(cantidad);
        avisarRecompensa(TipoAviso::MONEDAS, std::to_string(cantidad));
    } else if (reward.type == "Duplicador") {
        if (dj) {
            dj->gradoMultiplicador = 2;
            // Multipliers add up: 200 held plus 300 earned gives 500, still at grade 2.
            dj->cantidadMultiplicador += cantidad;
            dj->SetUserData();
        }
        refrescarDuplicador();
        avisarRecompensa(TipoAviso::DUPLICADOR, std::to_string(cantidad));
    } else {
        Log::error("la recompensa no existe");
    }
    // Replaces the ad that has just paid; thanks to the wait above, not from inside its own event.
    RequestRewardedAd();
}

}  // namespace lapida
