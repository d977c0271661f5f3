#pragma once
// The leaderboards page: for the map shown, the best eight players by points (name, points and
// survival time each) and the logged-in player's own row. Answers are written into the labels of
// the map shown when they arrive; the rows are rewritten only once every top player's time is in.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/services/BackendService.h"

namespace lapida {

class Text;
class GameObject;

class RankingsMenuController : public Component {
public:
    struct LeaderBoardEntry {
        std::string rankingPosition;  // 1-based place, as text
        std::string username;
        std::string puntuation;
        std::string time;  // empty until the player's time has arrived
        std::string playerId;  // whose row it is: the time answer is matched on it

        LeaderBoardEntry() = default;
        LeaderBoardEntry(std::string position, std::string user, std::string points, std::string t,
                         std::string id = {})
            : rankingPosition(std::move(position)), username(std::move(user)), puntuation(std::move(points)),
              time(std::move(t)), playerId(std::move(id)) {}
    };

    Text* rankingPositionTextMap1 = nullptr;
    Text* rankingPositionTextMap2 = nullptr;
    Text* usernameTextMap1 = nullptr;
    Text* usernameTextMap2 = nullptr;
    Text* puntuationTextMap1 = nullptr;
    Text* puntuationTextMap2 = nullptr;
    Text* timeTextMap1 = nullptr;
    Text* timeTextMap2 = nullptr;
    std::vector<LeaderBoardEntry> leaderBoardEntries;
    /// Eight rows per map, each with "UsernameText", "PuntuationText" and "TimeText" children.
    std::vector<GameObject*> leaderBoardTextsMap1;
    std::vector<GameObject*> leaderBoardTextsMap2;
    GameObject* buttonMap1 = nullptr;
    GameObject* buttonMap2 = nullptr;
    int mapSelected = 0;
    int selectedNow = 0;
    float selectedScale = 0.8f;
    float normalScale = 1.0f;

    /// Where the requests go, and whether a session exists to make them. Tests replace them.
    std::function<services::BackendService*()> backend;
    std::function<bool()> listo;

    RankingsMenuController();

    void start() override;

    void ShowAllLeaderboardsOfMap(int map);
    void GetUserInfo(int map);
    void GetMapLeaderboard(int map);
    void changeSelectedButton(GameObject* button, float scale, int map);
    void ShowLeadeBoardsEntries();

private:
    static std::string estadisticaPuntos(int map);
    static std::string estadisticaTiempo(int map);
    services::BackendService* servicio();
    void propiaPuntuacion(const services::LeaderboardResult& r);
    void propioTiempo(const services::LeaderboardResult& r);
    void top(int map, const services::LeaderboardResult& r);
    void tiempoFila(const services::LeaderboardResult& r);
    unsigned generation_ = 0;  // a newer top answer makes the older rows' time answers stale
};

}  // namespace lapida
