#pragma once
// What every map scene holds for a run: the map, the run controller and the character it makes,
// the pools, the spawner, the score keeper, the sounds, the camera and the play HUD.
#include <string>

#include "platform/engine/Math.h"

#include "platform/engine/Engine.h"

namespace lapida::content {

struct MapSceneSpec {
    std::string mapFile;       // the map's name: assets/maps/<name>.json
    std::string ambienceClip;  // the map's background sound
    std::string scenery;       // the tile drawn all round the map, where a screen shows past it
    Color sceneryTint{1, 1, 1, 1};
};

void buildRunScene(Engine& engine, const MapSceneSpec& spec);

}  // namespace lapida::content
