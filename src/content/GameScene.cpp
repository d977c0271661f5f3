/*
 * Leaves the whole scene to buildRunScene, supplying only the graveyard's own settings.
 */
#include "content/GameScene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildGameScene(Engine& engine) { buildRunScene(engine, {"Mapa3", "ambience_graveyard", "graveyard_hedge", {0.6f, 0.65f, 0.6f, 1}}); }

}  // namespace lapida::content
