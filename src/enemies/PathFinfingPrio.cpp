#include "enemies/PathFinfingPrio.h"

#include "enemies/GenericEnemy.h"

namespace lapida {

PathFinfingPrio* PathFinfingPrio::pF = nullptr;

bool PathFinfingPrio::consultarPunto(Vec3 punto, GenericEnemy* yo) {
    PointKey key{punto.x, punto.y};
    auto it = priorizador.find(key);
    if (it != priorizador.end()) {
        if (it->second->prioridad >= yo->prioridad) return false;
        yo->myWayPoint = key;
        it->second = yo;
        return true;
    }
    priorizador.emplace(key, yo);
    yo->myWayPoint = key;
    return true;
}

}  // namespace lapida
