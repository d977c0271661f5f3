#pragma once
// The scene-wide registry of waypoint claims: two zombies do not head for the same waypoint at
// once unless the later one has the higher priority.
#include <map>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GenericEnemy;

/// A waypoint's (x, y) as floats; z is not part of it. Equal when both are exactly equal.
struct PointKey {
    float x = 0, y = 0;
    bool operator==(const PointKey&) const = default;
    bool operator<(const PointKey& o) const { return x < o.x || (x == o.x && y < o.y); }
};

class PathFinfingPrio : public Component {
public:
    static PathFinfingPrio* pF;
    std::map<PointKey, GenericEnemy*> priorizador;

    void awake() override { pF = this; }
    void onDestroy() override {
        if (pF == this) pF = nullptr;
    }
    /// Requests a claim on `punto` for `yo`; a holder of lower priority loses it without being told.
    bool consultarPunto(Vec3 punto, GenericEnemy* yo);
    /// Drops the entry of the key, whoever holds it now.
    void soltarPunto(PointKey myPoint) { priorizador.erase(myPoint); }
};

}  // namespace lapida
