#include "content/GameScene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildGameScene(Engine& engine) { buildRunScene(engine, {"Mapa3", "ambience_graveyard"}); }

}  // namespace lapida::content
