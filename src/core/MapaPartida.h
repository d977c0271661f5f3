#pragma once
// The maps a run is played on, numbered as the map choice numbers them, and the map of the run
// being played or just ended (kept from the run's scene into "GameOver", so the results and the
// replay button follow the run itself, however it was started).
#include <optional>
#include <string_view>

namespace lapida {

enum class Mapa : int { map1 = 0, map2 = 1, map3 = 2 };

/// "Mapa1", "Mapa2" or "GameScene".
inline const char* escenaDelMapa(Mapa m) {
    switch (m) {
        case Mapa::map1: return "Mapa1";
        case Mapa::map2: return "Mapa2";
        case Mapa::map3: return "GameScene";
    }
    return "Mapa1";
}

/// The map whose scene is `scene`; none for any other scene.
inline std::optional<Mapa> mapaDeEscena(std::string_view scene) {
    if (scene == "Mapa1") return Mapa::map1;
    if (scene == "Mapa2") return Mapa::map2;
    if (scene == "GameScene") return Mapa::map3;
    return std::nullopt;
}

struct MapaPartida {
    /// Set by the score keeper of each run as its scene is built.
    static inline std::optional<Mapa> actual;
};

}  // namespace lapida
