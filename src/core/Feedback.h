#pragma once
// What the actors tell the player's eyes: a kill, a shot, a blast. The actors call these; the run
// above them installs what is shown (puffs, floating points, muzzle flashes, a shaking camera),
// so no actor knows how a hit looks and a scene without the run's effects shows nothing.
#include <functional>

#include "platform/engine/Math.h"

namespace lapida {

struct Feedback {
    /// An enemy died at `pos`, worth `puntos` (0: none given).
    static inline std::function<void(Vec2 pos, int puntos)> muerte;
    /// The character fired from `boca`, facing `rotacion` degrees.
    static inline std::function<void(Vec2 boca, float rotacion)> disparo;
    /// Something exploded at `pos`.
    static inline std::function<void(Vec2 pos)> explosion;

    static void enemigoMuerto(Vec2 pos, int puntos) {
        if (muerte) muerte(pos, puntos);
    }
    static void disparoHecho(Vec2 boca, float rotacion) {
        if (disparo) disparo(boca, rotacion);
    }
    static void explosionEn(Vec2 pos) {
        if (explosion) explosion(pos);
    }
    static void quitarTodo() {
        muerte = nullptr;
        disparo = nullptr;
        explosion = nullptr;
    }
};

}  // namespace lapida
