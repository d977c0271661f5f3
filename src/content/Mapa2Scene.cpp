/*
 * Starts the restaurant run through buildRunScene, which receives this map's settings.
 */
#include "content/Mapa2Scene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildMapa2Scene(Engine& engine) { buildRunScene(engine, {"Mapa2", "ambience_restaurant", "graveyard_grass", {0.55f, 0.6f, 0.55f, 1}}); }

}  // namespace lapida::content
