#include "content/Mapa2Scene.h"

#include "content/MapScene.h"

namespace lapida::content {

void buildMapa2Scene(Engine& engine) {
    const MapInfo map = buildSceneMap(engine, "Mapa2");
    addOverviewCamera(engine, map);
}

}  // namespace lapida::content
