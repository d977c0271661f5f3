/*
 * Fills the leaderboards page through chained requests whose answers are written to the labels as
 * they arrive. Choosing a map asks for the player's own points and time and, separately, for the
 * top eight by points. That top list then triggers one time request per player, and the rows are
 * written once no entry lacks a time. selectedNow decides which map's labels an answer goes to,
 * while mapSelected remembers the last map handled, so that choosing it again sends nothing.
 * Without a usable backend no request goes out.
 */
#include "online/RankingsMenuController.h"

#include "core/Utilities.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/OnlineServices.h"
#include "platform/ui/Text.h"

namespace lapida {

namespace {

constexpr int kFilas = 8;

void escribir(Text* t, const std::string& s) {
    if (t) t->setText(s);
}

void escala(GameObject* o, float s) {
    if (o) o->transform().setLocalScale({s, s, 1});
}

// Null at any step, whether the row, the child or its Text, ends as null, which escribir then
// skips.
Text* hijo(GameObject* fila, const char* name) {
    GameObject* o = fila ? fila->findChild(name) : nullptr;
    return o ? o->getComponent<Text>() : nullptr;
}

}  // namespace

RankingsMenuController::RankingsMenuController() {
    backend = services::OnlineServices::liveBackend;
    listo = services::OnlineServices::liveBackendReady;
}

std::string RankingsMenuController::estadisticaPuntos(int map) { return "Map" + std::to_string(map) + "_Puntuation"; }
std::string RankingsMenuController::estadisticaTiempo(int map) { return "Map" + std::to_string(map) + "_Time"; }

// Gives null when there is no backend or when listo says there is no session; an unset listo
// counts as ready. It is asked again before each batch of requests, as the session can change in
// between.
services::BackendService* RankingsMenuController::servicio() {
    services::BackendService* b = backend ? backend() : nullptr;
    if (b && listo && !listo()) b = nullptr;
    return b;
}

void RankingsMenuController::start() {
    // Zero matches no map, so the call below sees a change and loads map 1 even if the fields held
    // another value.
    mapSelected = 0;
    selectedNow = 0;
    ShowAllLeaderboardsOfMap(1);
}

void RankingsMenuController::ShowAllLeaderboardsOfMap(int map) {
    // Set before the requests, because the answer handlers read it to choose their labels.
    selectedNow = map;
    if (map != mapSelected) {
        GetUserInfo(map);
        GetMapLeaderboard(map);
    }
    // Must stay after GetUserInfo, which still needs the previous map here to restore its button.
    mapSelected = map;
}

void RankingsMenuController::changeSelectedButton(GameObject* button, float scale, int map) {
    mapSelected = map;
    escala(button, scale);
}

void RankingsMenuController::GetUserInfo(int map) {
    if (map != 1 && map != 2) return;
    if (services::BackendService* b = servicio()) {
        // The answer can come after this component is gone; get() then gives null and the answer
        // is dropped.
        Ref<RankingsMenuController> self(this);
        b->getLeaderboardAroundPlayer(
            estadisticaPuntos(map), 1, std::nullopt,
            [self](const services::LeaderboardResult& r) {
                if (auto* s = self.get()) s->propiaPuntuacion(r);
            },
            [](const services::BackendError& e) {
                Log::error("Error el getear el leaderboard de puntuacion" + e.message);
            });
        b->getLeaderboardAroundPlayer(
            estadisticaTiempo(map), 1, std::nullopt,
            [self](const services::LeaderboardResult& r) {
                if (auto* s = self.get()) s->propioTiempo(r);
            },
            [](const services::BackendError& e) { Log::info("Error el getear el leaderboard de tiempo" + e.message); });
    } else {
        Log::info("Leaderboards: no session with the backend; nothing to show offline");
    }
    // mapSelected is still the map being left. With the default scales, going from 1 to 2 puts
    // buttonMap1 back to 1.0 and buttonMap2 to 0.8; on the first load it is 0 and no button is
    // restored.
    if (mapSelected == 2) escala(buttonMap2, normalScale);
    else if (mapSelected == 1) escala(buttonMap1, normalScale);
    escala(map == 1 ? buttonMap1 : buttonMap2, selectedScale);
}

void RankingsMenuController::propiaPuntuacion(const services::LeaderboardResult& r) {
    if (r.leaderboard.empty()) return;
    const services::LeaderboardEntry& e = r.leaderboard.front();
    if (selectedNow == 1) {
        escribir(usernameTextMap1, e.displayName);
        // Positions count from zero: position 0 is shown as "1".
        escribir(rankingPositionTextMap1, std::to_string(e.position + 1));
        escribir(puntuationTextMap1, std::to_string(e.statValue));
    } else if (selectedNow == 2) {
        escribir(usernameTextMap2, e.displayName);
        escribir(rankingPositionTextMap2, std::to_string(e.position + 1));
        escribir(puntuationTextMap2, std::to_string(e.statValue));
    } else {
        Log::info("Map not supported yet");
    }
}

void RankingsMenuController::propioTiempo(const services::LeaderboardResult& r) {
    if (r.leaderboard.empty()) return;
    const std::string t = Utilities::FromSecondsToTimeFormat(std::to_string(r.leaderboard.front().statValue));
    if (selectedNow == 1) escribir(timeTextMap1, t);
    else if (selectedNow == 2) escribir(timeTextMap2, t);
    else Log::info("Map not supported yet");
}

void RankingsMenuController::GetMapLeaderboard(int map) {
    if (map != 1 && map != 2) return;
    services::BackendService* b = servicio();
    if (!b) return;
    Ref<RankingsMenuController> self(this);
    b->getLeaderboard(
        estadisticaPuntos(map), kFilas, 0,
        [self, map](const services::LeaderboardResult& r) {
            // The map travels with the request, so the times are asked for the same map as these
            // points, whatever is selected by then.
            if (auto* s = self.get()) s->top(map, r);
        },
        [](const services::BackendError&) {});  // the rows keep what they showed
}

void RankingsMenuController::top(int map, const services::LeaderboardResult& r) {
    // Makes time answers still on their way for the previous list stale, since the entries they
    // were meant for are replaced here.
    ++generation_;
    leaderBoardEntries.assign(r.leaderboard.size(), {});
    services::BackendService* b = servicio();
    for (std::size_t i = 0; i < r.leaderboard.size(); ++i) {
        const services::LeaderboardEntry& e = r.leaderboard[i];
        // The empty time marks the entry as waiting, and playerId is what ties a later answer to
        // it, as answers may come in any order.
        leaderBoardEntries[i] = {std::to_string(i + 1), e.displayName, std::to_string(e.statValue), "", e.playerId};
        if (!b) continue;
        Ref<RankingsMenuController> self(this);
        unsigned gen = generation_;
        b->getLeaderboardAroundPlayer(
            estadisticaTiempo(map), 1, e.playerId,
            [self, gen](const services::LeaderboardResult& t) {
                if (auto* s = self.get(); s && s->generation_ == gen) s->tiempoFila(t);
            },
            [](const services::BackendError&) {});
    }
}

void RankingsMenuController::tiempoFila(const services::LeaderboardResult& r) {
    if (r.leaderboard.empty()) return;
    const services::LeaderboardEntry& e = r.leaderboard.front();
    for (LeaderBoardEntry& entry : leaderBoardEntries)
        if (entry.playerId == e.playerId) entry.time = std::to_string(e.statValue);
    // One missing time holds back the whole table, so the rows keep their old text until the last
    // answer. A time of zero is stored as "0", which is not empty and counts as arrived.
    for (const LeaderBoardEntry& entry : leaderBoardEntries)
        if (entry.time.empty()) return;
    ShowLeadeBoardsEntries();
}

void RankingsMenuController::ShowLeadeBoardsEntries() {
    const std::vector<GameObject*>* filas = selectedNow == 1   ? &leaderBoardTextsMap1
                                            : selectedNow == 2 ? &leaderBoardTextsMap2
                                                               : nullptr;
    if (!filas) {
        Log::info("map not supported yet");
        return;
    }
    // Stops at the rows the scene has or at eight, whichever is fewer. With three entries and
    // eight rows, rows 0 to 2 get players and rows 3 to 7 get dashes.
    for (std::size_t i = 0; i < filas->size() && i < static_cast<std::size_t>(kFilas); ++i) {
        GameObject* fila = (*filas)[i];
        if (i < leaderBoardEntries.size()) {
            const LeaderBoardEntry& e = leaderBoardEntries[i];
            escribir(hijo(fila, "UsernameText"), e.username);
            escribir(hijo(fila, "PuntuationText"), e.puntuation);
            escribir(hijo(fila, "TimeText"), Utilities::FromSecondsToTimeFormat(e.time));
        } else {
            for (const char* n : {"UsernameText", "PuntuationText", "TimeText"}) escribir(hijo(fila, n), " - ");
        }
    }
}

}  // namespace lapida
