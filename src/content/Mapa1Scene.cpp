#include "content/Mapa1Scene.h"

#include "content/RunScene.h"

namespace lapida::content {

void buildMapa1Scene(Engine& engine) { buildRunScene(engine, {"Mapa1", "ambience_house"}); }

}  // namespace lapida::content
