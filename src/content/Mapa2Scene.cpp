#include "content/Mapa2Scene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildMapa2Scene(Engine& engine) { buildRunScene(engine, {"Mapa2", "ambience_restaurant"}); }

}  // namespace lapida::content
