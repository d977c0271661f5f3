#include "content/GameScene.h"

#include "content/MapScene.h"

namespace lapida::content {

void buildGameScene(Engine& engine) {
    const MapInfo map = buildSceneMap(engine, "Mapa3");
    addOverviewCamera(engine, map);
}

}  // namespace lapida::content
