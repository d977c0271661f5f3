#include "content/Mapa1Scene.h"

#include "content/MapScene.h"

namespace lapida::content {

void buildMapa1Scene(Engine& engine) {
    const MapInfo map = buildSceneMap(engine, "Mapa1");
    addOverviewCamera(engine, map);
}

}  // namespace lapida::content
