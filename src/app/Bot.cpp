#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/RunStats.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/EnemyAmmo.h"
#include "menus/MapSelector.h"
#include "pickups/RecuentoRecogidas.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/Input.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/services/MobileAds.h"
#include "platform/ui/Button.h"
#include "player/CharacController.h"
#include "profile/ControladorTienda.h"
#include "profile/DatosJugador.h"
#include "profile/ReglasMejoras.h"
#include "profile/TablaTienda.h"
#include "run/ControladorNivel1.h"
#include "run/MenuPausa.h"
#include "run/Pull.h"

namespace lapida {
namespace {

constexpr float kThreatRadius = 7.0f;   // zombies nearer than this push the bot away
constexpr float kPanicRadius = 1.4f;    // this close, a dash is worth a charge
constexpr float kProbe = 3.0f;          // how far ahead walls are felt
constexpr int kDirections = 16;
constexpr float kItemReach = 14.0f;  // items farther than this are not worth the walk
constexpr float kItemGuard = 2.0f;   // an enemy this near an item guards it
constexpr float kWayWidth = 1.5f;    // an enemy this near the way to an item blocks it
constexpr double kMaxChase = 6.0;    // seconds after which an item out of reach is left
constexpr float kTouchReach = 0.7f;  // the character's and an item's pick-up radii, nearly
// A bomb, the clock or a heal when hurt turns a fight: worth a way half as clear.
constexpr float kVitalRisk = 0.5f;
// Breaks: the first some seconds into a run, then every minute or two, a few seconds each.
constexpr float kFirstPauseMin = 6.0f, kFirstPauseMax = 20.0f;
constexpr float kPauseEveryMin = 45.0f, kPauseEveryMax = 110.0f;
constexpr float kPauseMin = 1.5f, kPauseMax = 4.0f;

template <class T>
std::vector<Vec2> activePositions(const std::vector<T*>& list) {
    std::vector<Vec2> out;
    out.reserve(list.size());
    for (T* t : list)
        if (t->gameObject().activeInHierarchy()) out.push_back(t->transform().position().xy());
    return out;
}

}  // namespace

Vec2 Bot::towards(Vec2 pos, Vec2 target) {
    double now = Engine::get().time();
    PathServiceHost* host = PathServiceHost::current();
    auto graph = host ? host->service().graph() : nullptr;
    if (!graph) return (target - pos).normalized();
    if (Vec2::distance(target, routeTarget_) > 0.5f || now - routeAt_ > 0.5 || routeIdx_ >= route_.size()) {
        route_.clear();
        routeIdx_ = 0;
        routeTarget_ = target;
        routeAt_ = now;
        if (pathfinder_.findPath(*graph, pos, target, route_) != PathError::None) {
            // Somewhere unreachable: wander elsewhere next time.
            wanderUntil_ = now;
            route_.clear();
        }
    }
    while (routeIdx_ < route_.size() && Vec2::distance(route_[routeIdx_], pos) < 0.4f) ++routeIdx_;
    if (routeIdx_ >= route_.size()) return (target - pos).normalized();
    return (route_[routeIdx_] - pos).normalized();
}

float Bot::clearance(Vec2 from, Vec2 dir, float maxDist) const {
    RaycastHit2D hit = Physics2D::raycast(from, dir, maxDist, layerBit(layers::Wall));
    return hit ? hit.distance : maxDist;
}

void Bot::handleRevivePanel() {
    // An ad on screen is closed once it has paid, as a player would.
    if (auto ad = services::MobileAds::showing(); ad && ad->rewardEarned) services::MobileAds::pressClose();
    GameObject* panel = Engine::get().find("PanelRevivir");
    if (!panel) {
        adRequested_ = false;
        panelSince_ = -1;
        return;
    }
    auto* ctl = Engine::get().findObjectOfType<ControladorNivel1>();
    if (!ctl) return;
    double now = Engine::get().unscaledTime();
    if (panelSince_ < 0) panelSince_ = now;
    // A player looks at the panel for a moment, then takes the ad (coins if it has them).
    if (now - panelSince_ < 1.0) return;
    // Through the panel's buttons, as a finger would, so a recorded run sees the choice.
    auto press = [&](const char* name) {
        if (GameObject* o = Engine::get().find(name))
            if (auto* b = o->getComponent<Button>()) b->click();
    };
    if (!adRequested_) {
        adRequested_ = true;
        if (DatosJugador::Dj && DatosJugador::Dj->monedas > ctl->PRECIOVIDA) press("BotonMonedas");
        else press("BotonAnuncio");
    } else if (now - panelSince_ > 12.0) {
        press("BotonRendirse");
    }
}

Vec2 Bot::chooseAim(Vec2 pos) {
    Pull* pull = Engine::get().findObjectOfType<Pull>();
    if (!pull) return {};
    float best = std::numeric_limits<float>::max();
    Vec2 aim{};
    auto consider = [&](Vec2 p) {
        float d = Vec2::distance(p, pos);
        if (d > 9.0f || d >= best) return;
        Vec2 dir = (p - pos).normalized();
        if (clearance(pos, dir, d) < d - 0.05f) return;  // a wall in between
        best = d;
        aim = dir;
    };
    // Shooters first: they are what hurts from afar.
    for (Vec2 p : activePositions(pull->rangeUsados)) consider(p);
    if (best < 7.0f) return aim;
    for (Vec2 p : activePositions(pull->esqueUsados)) consider(p);
    return aim;
}

Bot::ItemGoal Bot::chooseItem(Vec2 pos, const std::vector<Vec2>& threats, double now) {
    // A clear way: no enemy waiting at the item, none ahead across the straight line there (one
    // behind the bot is what it walks away from).
    auto clearWay = [&](Vec2 to, float guard, float width) {
        const Vec2 way = to - pos;
        const float len = way.length();
        const Vec2 dir = len > 1e-3f ? way / len : Vec2{};
        for (Vec2 z : threats) {
            if (Vec2::distance(z, to) < guard) return false;
            const float t = Vec2::dot(z - pos, dir);
            if (t <= 0 || t >= len) continue;
            if (Vec2::distance(z, pos + dir * t) < width) return false;
        }
        return true;
    };
    // Drops land anywhere, furniture included: only an item with floor the character can stand
    // on within touching distance, on the bot's side of the walls, is reachable.
    PathServiceHost* host = PathServiceHost::current();
    auto graph = host ? host->service().graph() : nullptr;
    std::optional<NodeCoord> here = graph ? graph->nearestWalkable(pos, 1.0f) : std::nullopt;
    const int region = here ? graph->region(*here) : -1;
    auto reachable = [&](Vec2 to) {
        if (region < 0) return true;  // no grid to ask
        std::optional<NodeCoord> n = graph->nearestWalkable(to, kTouchReach, region);
        return n && graph->region(*n) == region;
    };
    bool hurt = false;
    if (GameObject* pers = ControladorNivel1::pers)
        if (auto* cc = pers->getComponent<CharacController>())
            hurt = cc->health < cc->maximo * 0.5f;
    ItemGoal best;
    float bestD = kItemReach;
    for (auto* it : Engine::get().findObjectsOfType<RecuentoRecogidas>()) {
        if (!it->disponible()) continue;
        const std::uint64_t id = it->gameObject().id();
        if (std::find(givenUp_.begin(), givenUp_.end(), id) != givenUp_.end()) continue;
        const Vec2 ip = it->transform().position().xy();
        const float d = Vec2::distance(ip, pos);
        using T = RecuentoRecogidas::Tipo;
        const bool heal = it->tipo == T::Botiquin || it->tipo == T::Vida;
        const bool vital = it->tipo == T::Bomba || it->tipo == T::Reloj || (heal && hurt);
        const float f = vital ? kVitalRisk : 1.0f;
        if (d >= bestD || !clearWay(ip, kItemGuard * f, kWayWidth * f) || !reachable(ip)) continue;
        bestD = d;
        best = {true, ip, d, id};
    }
    // The chase clock runs per item: a zombie crossing the way for a moment does not reset it.
    if (!best.found) return best;
    if (best.id != chasedItem_) {
        chasedItem_ = best.id;
        chaseSince_ = now;
    } else if (now - chaseSince_ > kMaxChase) {
        // Out of reach (inside furniture, or a life orb that keeps running): leave it.
        givenUp_.push_back(best.id);
        if (givenUp_.size() > 16) givenUp_.erase(givenUp_.begin());
        chasedItem_ = 0;
        return {};
    }
    return best;
}

bool Bot::handlePause(Engine& e) {
    const double now = e.unscaledTime();
    auto shown = [&](const char* name) -> Button* {
        GameObject* o = e.find(name);
        Button* b = o && o->activeInHierarchy() ? o->getComponent<Button>() : nullptr;
        return b && b->interactable ? b : nullptr;
    };
    if (MenuPausa::isPaused) {
        if (pausedSince_ < 0) {  // paused by something else (the window lost focus)
            pausedSince_ = now;
            pauseLength_ = kPauseMin;
        }
        if (now - pausedSince_ >= pauseLength_ && shown("BotonContinuar") &&
            press(e, "BotonContinuar")) {
            pausedSince_ = -1;
            nextPauseAt_ = e.time() + rng_.range(kPauseEveryMin, kPauseEveryMax);
        }
        return true;
    }
    pausedSince_ = -1;
    if (nextPauseAt_ < 0 || e.time() < nextPauseAt_) return false;
    // Not with the revive panel or an ad up: a break waits for the fight to go on.
    if (GameObject* pers = ControladorNivel1::pers; !pers || !pers->alive()) return false;
    if (GameObject* panel = e.find("PanelRevivir"); panel && panel->activeInHierarchy())
        return false;
    if (services::MobileAds::showing()) return false;
    if (!shown("BotonPausa") || !press(e, "BotonPausa")) return false;
    pausedSince_ = now;
    pauseLength_ = rng_.range(kPauseMin, kPauseMax);
    return true;
}

Vec2 Bot::chooseMove(Vec2 pos) {
    Pull* pull = Engine::get().findObjectOfType<Pull>();
    std::vector<Vec2> threats;
    if (pull) {
        threats = activePositions(pull->esqueUsados);
        for (Vec2 p : activePositions(pull->rangeUsados)) threats.push_back(p);
    }
    Vec2 away{};
    float nearest = std::numeric_limits<float>::max();
    for (Vec2 z : threats) {
        Vec2 d = pos - z;
        float l = d.length();
        nearest = std::min(nearest, l);
        if (l < kThreatRadius && l > 1e-3f) away += d / (l * l);
    }
    double now = Engine::get().time();
    if (now > wanderUntil_ || Vec2::distance(pos, wanderGoal_) < 1.0f) {
        wanderGoal_ = {rng_.range(-9.0f, 9.0f), rng_.range(-9.0f, 9.0f)};
        wanderUntil_ = now + 5.0;
    }
    // What pulls: the nearest item with a clear way to it (strongly, the closer the more), else a
    // grave to dig when nothing is near, else somewhere to wander. The way there follows the map's
    // grid, so a goal in the next room is reached through the door. Pinned in one place for a while
    // (a corner, a jammed horde): break out towards somewhere else.
    if (now - anchorAt_ > 6.0) {
        if (Vec2::distance(pos, anchor_) < 1.5f) {
            breakOutUntil_ = now + 4.0;
            wanderGoal_ = {-pos.x * 0.8f + rng_.range(-3.0f, 3.0f), -pos.y * 0.8f + rng_.range(-3.0f, 3.0f)};
            wanderUntil_ = breakOutUntil_;
        }
        anchor_ = pos;
        anchorAt_ = now;
    }
    const bool breakingOut = now < breakOutUntil_;
    Vec2 target = wanderGoal_;
    float weight = breakingOut ? 4.0f : 0.7f;
    const ItemGoal item = breakingOut ? ItemGoal{} : chooseItem(pos, threats, now);
    const bool haveItem = item.found;
    if (haveItem) {
        // Strong enough to carry the bot past the horde's push, which it only feels lightly on
        // the way (the close-range steering below still keeps it off the zombies).
        target = item.at;
        weight = 3.0f + 6.0f / std::max(item.distance, 0.5f);
    }
    if (!haveItem && !breakingOut && pull && nearest > 2.0f) {
        // A grave keeps sending zombies until it is dug: close ones are worth the risk.
        float bestL = 1e9f;
        for (auto* l : pull->lapidasUsadas) {
            Vec2 lp = l->transform().position().xy();
            float d = Vec2::distance(lp, pos);
            if (d < bestL) {
                bestL = d;
                target = lp;
                weight = d < 4.0f ? 3.0f : 1.5f;
            }
        }
    }
    Vec2 pullTo = towards(pos, target) * weight;
    // Enemy bullets on course: step out of their line, sideways, the sooner the harder.
    Vec2 dodge{};
    if (pull)
        for (EnemyAmmo* b : pull->balasEnemigasUsadas) {
            if (!b->gameObject().activeInHierarchy()) continue;
            Vec2 rel = pos - b->transform().position().xy();
            float t = Vec2::dot(rel, b->direccion);
            if (t <= 0 || t > 9.0f) continue;
            Vec2 side = rel - b->direccion * t;
            float miss = side.length();
            if (miss > 1.3f) continue;
            Vec2 out = miss > 1e-3f ? side / miss : Vec2{-b->direccion.y, b->direccion.x};
            dodge += out * (12.0f / (t + 0.5f));
        }
    Vec2 goal = (away * (breakingOut || haveItem ? 2.0f : 6.0f) + pullTo + dodge).normalized();

    Vec2 bestDir{};
    float bestScore = -std::numeric_limits<float>::max();
    for (int i = 0; i < kDirections; ++i) {
        Vec2 dir = Vec2::fromAngleDeg(360.0f * static_cast<float>(i) / kDirections);
        float room = clearance(pos, dir, kProbe);
        float score = Vec2::dot(dir, goal) + 0.6f * room / kProbe;
        if (room < 0.6f) score -= 2.0f;
        for (Vec2 z : threats) {
            Vec2 toZ = z - pos;
            float l = toZ.length();
            if (l < 2.5f && l > 1e-3f) score -= 1.5f * std::max(0.0f, Vec2::dot(dir, toZ / l)) * (2.5f - l);
        }
        if (score > bestScore) {
            bestScore = score;
            bestDir = dir;
        }
    }

    // Cornered: spend a dash charge (aim stick released for two frames first, as a player would).
    if (dashCooldownFrames_ > 0) --dashCooldownFrames_;
    if (nearest < kPanicRadius && dashCooldownFrames_ == 0) {
        holdAimOffFrames_ = 3;
        dashCooldownFrames_ = 45;
    }
    return bestDir;
}

bool Bot::press(Engine& e, const char* name, double pause) {
    double now = e.unscaledTime();
    if (now - lastPress_ < pause) return false;
    GameObject* o = e.find(name);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!b || !b->interactable) return false;
    lastPress_ = now;
    b->click();
    return true;
}

void Bot::handleResults(Engine& e) {
    // A player reads the results for a moment, then plays again.
    double now = e.unscaledTime();
    if (resultsSince_ < 0) resultsSince_ = now;
    if (!playAgain_ || now - resultsSince_ < 1.5) return;
    press(e, sawMenu_ ? "BotonMenu" : "BotonReiniciar");
}

namespace {

// The cheapest upgrade the profile can buy now, with its price.
std::optional<std::pair<Mejoras, int>> mejoraAsequible() {
    DatosJugador* dj = DatosJugador::Dj;
    ControladorTienda* tienda = ControladorTienda::Instance;
    if (!dj || !tienda) return std::nullopt;
    std::optional<std::pair<Mejoras, int>> best;
    for (int i = 0; i < kNumMejoras; ++i) {
        auto m = static_cast<Mejoras>(i);
        const std::vector<std::string>* fila = ControladorTienda::fila(m);
        if (!fila || fila->empty() || !tienda->requisitosCompra(m)) continue;
        std::optional<int> precio = leerEntero((*fila)[0]);
        if (!precio || *precio > dj->monedas) continue;
        if (!best || *precio < best->second) best = std::pair{m, *precio};
    }
    return best;
}

}  // namespace

void Bot::handleMenu(Engine& e) {
    double now = e.unscaledTime();
    if (menuSince_ < 0) {
        menuSince_ = now;
        buyTries_ = 0;
        buying_ = false;
        equipmentShown_ = false;
    }
    sawMenu_ = true;
    if (now - menuSince_ < 1.0) return;  // the menu slides in
    if (GameObject* n = e.find("PanelInformativo"); n && n->activeInHierarchy()) {
        press(e, "BotonCerrarNotificacion");
        return;
    }
    if (GameObject* ok = e.find("PanelCompraExito"); ok && ok->activeInHierarchy()) {
        if (press(e, "BotonCerrarExito")) RunStats::current().upgradesBought++;
        buying_ = false;
        return;
    }
    if (GameObject* panel = e.find("PanelCompra"); panel && panel->activeInHierarchy()) {
        if (buying_) {
            // The buy did not go through (the panel stayed): close it and give up this visit.
            if (now - lastPress_ > 1.5) {
                press(e, "BotonCerrarCompra");
                buyTries_ = 99;
                buying_ = false;
            }
        } else if (press(e, "BotonComprar")) {
            buying_ = true;
        }
        return;
    }
    // Shopping first: a few upgrades a visit at most.
    if (buyTries_ < 4) {
        if (auto m = mejoraAsequible()) {
            if (!equipmentShown_) {
                equipmentShown_ = press(e, "TabEquipamiento", 0.4);
                return;
            }
            std::string boton = "Mejora_" + std::string(nombre(m->first));
            if (press(e, boton.c_str(), 0.6)) ++buyTries_;
            return;
        }
    }
    // Then a map, and play.
    const char* mapa = mapTurn_ % 2 == 0 ? "BotonMapa1" : "BotonMapa2";
    if (now - lastPress_ < 0.5) return;
    if (MapSelector::instance &&
        MapSelector::instance->actualMap != (mapTurn_ % 2 == 0 ? MapSelector::map::map1 : MapSelector::map::map2)) {
        press(e, mapa);
        return;
    }
    if (press(e, "BotonJugar")) ++mapTurn_;
}

void Bot::frameStart() {
    Engine& e = Engine::get();
    const std::string& scene = e.activeScene().name;
    if (scene == "GameOver") {
        runSeen_ = false;
        handleResults(e);
        return;
    }
    resultsSince_ = -1;
    if (scene == "Inicio" || scene == "MainMenu") runSeen_ = false;
    if (scene == "Inicio") {
        // A start that fails or stalls offers offline play; the bot takes it, as a player would.
        press(e, "JugarSinConexion");
        return;
    }
    if (scene == "MainMenu") {
        handleMenu(e);
        return;
    }
    menuSince_ = -1;
    resultsSince_ = -1;
    auto* mov = e.findObjectOfType<DynamicJoystick>();
    auto* aim = e.findObjectOfType<FixedJoystick>();
    if (!runSeen_) {
        runSeen_ = true;
        nextPauseAt_ = e.time() + rng_.range(kFirstPauseMin, kFirstPauseMax);
        pausedSince_ = -1;
    }
    if (handlePause(e)) {
        if (mov) mov->setOverride(Vec2{});
        if (aim) aim->setOverride(Vec2{});
        Input::setExtraTouches(0);
        return;
    }
    handleRevivePanel();
    GameObject* pers = ControladorNivel1::pers;
    if (!pers || !pers->alive() || !mov) {
        Input::setExtraTouches(0);
        return;
    }
    Vec2 pos = pers->transform().position().xy();
    Vec2 m = chooseMove(pos);
    mov->setOverride(m);
    Vec2 a{};
    int touches = 1;
    if (holdAimOffFrames_ > 0) {
        --holdAimOffFrames_;
        if (holdAimOffFrames_ == 0) touches = 2;  // the second finger lands once the aim was idle
    } else {
        a = chooseAim(pos);
    }
    if (aim) aim->setOverride(a);
    Input::setExtraTouches(touches);
}

}  // namespace lapida
