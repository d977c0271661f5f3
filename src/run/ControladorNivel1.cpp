/*
 * Runs a map scene from the character's creation to the load of the end scene. awake creates the
 * character and publishes it in pers; start wires it to the power-up spawner, finds the enemy
 * spawner and the pull, and requests the revive ad. A death enters through menuFinPartida, which
 * either freezes the run behind the panel or ends it. A bought life and an earned ad reward both
 * resume play through revivirPasos, and once vidaExtra is cleared the next death goes straight to
 * the end.
 */
#include "run/ControladorNivel1.h"

#include <sstream>

#include "run/Pull.h"
#include "pickups/generadorPowerUps.h"
#include "player/disparo.h"
#include "core/RunStats.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "platform/log/Log.h"
#include "platform/services/MobileAds.h"
#include "player/CharacController.h"
#include "player/Movimiento_personaje.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {

// Set in awake and null again after onDestroy, so code that reads it must cope with there being no
// character.
GameObject* ControladorNivel1::pers = nullptr;

void ControladorNivel1::awake() {
    GameObject& c = Engine::get().instantiate(personaje, initialCharacterPosition, 0);
    pers = &c;
    chacControll = c.getComponent<CharacController>();
    if (chacControll) chacControll->controladorNivel = this;
    mov = c.getComponent<Movimiento_personaje>();
    if (mov) {
        mov->joystickMovObj = joystickMov;
        mov->joystickDisObj = joystickDisp;
    }
}

// Leaves a jugador that is already set alone. The upgrades reach the character through a callback
// stored in the spawner, so the spawner needs no knowledge of the health or weapon components.
void ControladorNivel1::conectarPowerUps(generadorPowerUps& g, GameObject& personaje) {
    if (!g.jugador) g.jugador = &personaje;
    CharacController* cc = personaje.getComponent<CharacController>();
    disparo* d = personaje.getComponent<disparo>();
    Ref<CharacController> rcc(cc);
    Ref<disparo> rd(d);
    // The callback outlives this call, so it holds Refs and asks them again at each delivery; a
    // component that is missing is skipped and the other still gets its values.
    g.entregarAlPersonaje = [rcc, rd](const ConfiguracionPowerUps& conf) {
        if (CharacController* c = rcc.get()) {
            // An empty optional keeps the character's present value; only the strengths that conf
            // carries are overwritten.
            if (conf.shieldTime) c->shieldTime = *conf.shieldTime;
            if (conf.curacionBotiquin) c->curacionBotiquin = *conf.curacionBotiquin;
            if (conf.curacionVida) c->curacionVida = *conf.curacionVida;
            // Unlike the optionals, this flag is only switched on here: a later conf without it
            // does not take the full heal away.
            if (conf.curacionCompleta) c->curacionCompleta = true;
        }
        if (disparo* a = rd.get()) {
            if (conf.maxCombustible) a->maxCombustible = *conf.maxCombustible;
            if (conf.maxBalasExplo) a->maxBalasExplo = *conf.maxBalasExplo;
        }
    };
}

void ControladorNivel1::start() {
    services::MobileAds::initialize([] {});
    if (pers)
        if (auto* gp = Engine::get().findObjectOfType<generadorPowerUps>()) conectarPowerUps(*gp, *pers);
    if (GameObject* gen = Engine::get().find("GeneradorEnemigos")) g = gen->getComponent<GeneracionEnemigos>();
    pull = Engine::get().findObjectOfType<Pull>();
    verAnuncioFin();
}

void ControladorNivel1::onDestroy() {
    pers = nullptr;
    rewarded.reset();
}

// Called from start, and again by ShowRewardedAd when the present ad is not loaded. Each call
// builds a new ad object, so the three handlers have to be subscribed again.
void ControladorNivel1::verAnuncioFin() {
    using namespace services;
    // The previous ad is dropped, and its events with it.
    rewarded = std::make_shared<RewardedAd>(adUnitIdBonificadoVidaExtra);
    rewarded->loadAd(AdRequest{});
    rewarded->onUserEarnedReward().subscribe(*this, [this](RewardedAd& s, const Reward& r) { HandleUserEarnedReward(s, r); });
    rewarded->onAdFailedToLoad().subscribe(*this, [this](RewardedAd& s, const AdError& e) { HandleRewardedAdFailedToLoad(s, e); });
    rewarded->onAdFailedToShow().subscribe(*this, [this](RewardedAd& s, const AdError& e) { HandleRewardedAdFailedToShow(s, e); });
}

// The death is counted before the choice, so it is recorded whether the run offers a revive or
// ends.
void ControladorNivel1::menuFinPartida() {
    RunStats::current().deaths++;
    if (!vidaExtra) {
        acabarPartida();
        return;
    }
    if (panel) panel->setActive(true);
    pararTiempo();
    if (joystickDisp) joystickDisp->setActive(false);
    if (joystickMov) joystickMov->setActive(false);
    if (mov) mov->activo = false;
}

// Freezes the run piece by piece instead of through an engine-wide pause, so anything added that
// must stand still during the panel needs a line here and its counterpart in reanudarTiempo.
// Without a pull, only the sound and the spawner's clock stop.
void ControladorNivel1::pararTiempo() {
    if (auto* s = gamePlaySoundController::instance) s->pause();
    if (g) g->reloj = false;
    if (!pull) return;
    for (auto* e : pull->esqueUsados) e->VelACero();
    for (auto* l : pull->lapidasUsadas) l->encendido = false;
    for (auto* r : pull->rangeUsados) r->VelACero();
}

void ControladorNivel1::reanudarTiempo() {
    if (auto* s = gamePlaySoundController::instance) s->resume();
    if (g) g->reloj = true;
    if (!pull) return;
    for (auto* r : pull->rangeUsados) r->Restaurar();
    for (auto* e : pull->esqueUsados) e->Restaurar();
    for (auto* l : pull->lapidasUsadas) l->encendido = true;
}

void ControladorNivel1::acabarPartida() {
    if (auto* s = gamePlaySoundController::instance) s->pause();
    Engine::get().loadScene("GameOver");
}

// Without a profile or enough coins it returns early, and the panel stays up with the run still
// frozen. The coins are taken before the revive.
void ControladorNivel1::comprarVida() {
    DatosJugador* dj = DatosJugador::Dj;
    if (!dj || !(dj->monedas > PRECIOVIDA)) return;
    dj->quitarMonedas(PRECIOVIDA);
    revivirPasos();
    vidaExtra = false;
}

// Undoes what menuFinPartida did to the panel, sticks and movement. vidaExtra is left to the
// callers.
void ControladorNivel1::revivirPasos() {
    RunStats::current().revives++;
    if (panel) panel->setActive(false);
    if (joystickDisp) joystickDisp->setActive(true);
    if (joystickMov) joystickMov->setActive(true);
    if (mov) mov->activo = true;
    if (pull) {
        pull->quitarZombies();
        pull->quitarRange();
    }
    // Comes after the pull has been asked to remove the enemies, because it restarts whatever the
    // pull still lists as in use.
    reanudarTiempo();
    if (chacControll) {
        chacControll->llamado = false;
        chacControll->revivir();
    }
}

void ControladorNivel1::ShowRewardedAd() {
    if (rewarded && rewarded->isLoaded()) {
        rewarded->show();
        vidaExtra = false;
    } else {
        // Nothing to show yet: ask for a fresh one; the panel stays and the player can try again.
        verAnuncioFin();
    }
}

// Only a reward of type "Vida" revives; any other type is ignored before the log line.
// ShowRewardedAd, not this handler, clears vidaExtra.
void ControladorNivel1::HandleUserEarnedReward(services::RewardedAd&, const services::Reward& reward) {
    if (reward.type != "Vida") return;
    std::ostringstream amount;
    amount << reward.amount;
    Log::info("HandleRewardedAdRewarded event received for " + amount.str() + " " + reward.type);
    revivirPasos();
}

void ControladorNivel1::HandleRewardedAdFailedToLoad(services::RewardedAd&, const services::AdError& error) {
    Log::info("HandleRewardedAdFailedToLoad event received with message: " + error.message);
}

void ControladorNivel1::HandleRewardedAdFailedToShow(services::RewardedAd&, const services::AdError& error) {
    Log::info("HandleRewardedAdFailedToShow event received with message: " + error.message);
}

}  // namespace lapida
