/*
 * Runs the house map through the shared buildRunScene, differing only in settings.
 */
#include "content/Mapa1Scene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildMapa1Scene(Engine& engine) { buildRunScene(engine, {"Mapa1", "ambience_house", "graveyard_hedge", {0.8f, 0.85f, 0.8f, 1}}); }

}  // namespace lapida::content
