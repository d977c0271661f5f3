#pragma once
// What every map scene starts with: its map built into the scene, and (until the run's own
// camera follows the character) a camera over the whole map.
#include <string>

#include "platform/engine/Engine.h"
#include "platform/maps/MapLoader.h"

namespace lapida::content {

/// Builds assets/maps/<mapName>.json into the scene being built. A map that cannot be loaded is
/// logged as an error naming the file and what is wrong; the scene then has no map (and the
/// returned info no grid).
MapInfo buildSceneMap(Engine& engine, const std::string& mapName);

/// A "Main Camera" at the origin showing the whole map.
GameObject& addOverviewCamera(Engine& engine, const MapInfo& map);

}  // namespace lapida::content
