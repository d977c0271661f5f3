#pragma once
// Puts a map into the current scene: its drawing, its walls (2D colliders tagged "pared" on the
// "Wall" layer, merged into rectangles, and the 3D wall-test boxes the spawner's ray hits), its
// furniture, and the pathfinding grid.
//
// Objects made, all under one root named "Mapa":
//   "Suelo"    - one tiled sprite per rectangle of equal tiles (floors and wall faces);
//   "Paredes"  - one child "Pared" per wall rectangle (and invisible wall): BoxCollider2D and
//                a static BoxCollider3D spanning z -1..1, no rigid body (static);
//   "Muebles"  - one child per piece of furniture, named after its Tiled object (or sprite),
//                with its sprite and, when solid, the same two colliders per solid rectangle.
// Walls and solid furniture carry the tag "pared" and the layer layers::Wall.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/maps/MapData.h"
#include "platform/pathfinding/GridGraph.h"

namespace lapida {

struct MapInfo {
    std::string name;
    Vec2 playerStart;
    std::map<std::string, Vec2> points;
    /// The floor the character can reach from its start, walls excluded (outer walls' inside).
    Rect walkBounds;
    Rect bounds;  ///< the whole map, centred on the origin
    std::shared_ptr<const GridGraph> grid;
    std::vector<WallRect> blockers;  ///< every blocking rectangle (walls and solid furniture)
    GameObject* root = nullptr;
};

/// Loads `tiledJson` and builds it into the current scene (call it from a scene builder). The
/// grid is returned, not installed: hand it to the path service (PathService::setGraph).
/// Throws MapError, naming the file and the fault, before any object is made.
MapInfo buildMap(Engine& engine, const std::filesystem::path& tiledJson);

/// The same from an already loaded map.
MapInfo buildMap(Engine& engine, const MapData& map);

/// Where the shipped maps live: <assets>/maps/<name>.json.
std::filesystem::path mapFile(const std::string& name);

}  // namespace lapida
