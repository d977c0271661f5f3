#pragma once
// A map read from a Tiled JSON file, before anything is put in a scene (no engine needed; the
// path benchmarks read maps this way).
//
// What the loader understands (Tiled 1.x, JSON):
// - orthogonal, finite maps with square tiles; one tile is one world unit and the map is
//   centred on the world origin (x right, y up: Tiled's top row is the top of the map);
// - tile layers with data as a number array, a CSV text or uncompressed base64; a layer with
//   the bool property "solid", or a tile with the bool property "solid", makes walls;
// - tilesets embedded in the map, or external JSON tilesets (.json/.tsj) next to it; each tile
//   names its sprite with the string property "sprite" (else the image's file name without
//   extension);
// - object layers: point objects are named points ("PlayerStart", required, is where the
//   character starts); tile objects are furniture drawn with their tile's sprite, solid when
//   the object or its tile says "solid" (the tile's own collision rectangles, drawn in
//   Tiled's collision editor, are its solid parts; without them the whole object is);
//   rectangle objects with "solid" are invisible walls;
// - map properties: "name" (string), "gridNodeSize" and "gridClearance" (floats, world units)
//   for the pathfinding grid.
// Anything else in the file is ignored. A file the loader cannot use throws MapError, whose
// message names the file and what is wrong.
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/pathfinding/GridGraph.h"

namespace lapida {

/// An axis-aligned world rectangle.
struct Rect {
    Vec2 min;
    Vec2 max;
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool contains(const Rect& r) const { return contains(r.min) && contains(r.max); }
    bool operator==(const Rect&) const = default;
};

class MapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A rectangle of the map filled with one repeating tile (floors and walls are drawn so).
struct MapTileRun {
    std::string sprite;
    Rect rect;
    int sortingOrder = 0;
    bool flipX = false, flipY = false;
};

/// A piece of furniture: a sprite and, when solid, its blocking rectangles.
struct MapPiece {
    std::string name;
    std::string sprite;
    Vec2 center;
    Vec2 size;            ///< drawn size, world units
    float rotation = 0;   ///< degrees, counter-clockwise
    bool flipX = false, flipY = false;
    bool solid = false;
    std::vector<Rect> colliders;  ///< in the piece's own frame (centre at 0, not rotated)
    int sortingOrder = 0;
};

struct MapData {
    std::filesystem::path file;
    std::string name;
    int width = 0, height = 0;  ///< tiles
    Rect bounds;                ///< the whole map
    /// The bounding box of the floor the character can walk from its start (walls excluded).
    Rect walkBounds;
    Vec2 playerStart;
    std::map<std::string, Vec2> points;
    std::vector<Rect> wallRects;        ///< solid tiles merged into rectangles
    std::vector<Rect> invisibleWalls;
    std::vector<MapTileRun> tiles;
    std::vector<MapPiece> furniture;
    float gridNodeSize = 0.25f;
    float gridClearance = 0.5f;

    /// Every blocking rectangle in world space: walls, invisible walls and furniture (the
    /// bounding box of a turned piece).
    std::vector<WallRect> blockers() const;
};

/// Reads and checks a map file. Throws MapError.
MapData loadTiledMap(const std::filesystem::path& file);

/// The pathfinding grid over the whole map, from its blockers.
std::shared_ptr<const GridGraph> buildGridGraph(const MapData& map);

/// Sorting orders of map drawing: tile layer k draws at kTileLayerOrder + k, furniture at
/// kFurnitureOrder; actors at 0 and above draw over the map.
constexpr int kTileLayerOrder = -100;
constexpr int kFurnitureOrder = -50;

}  // namespace lapida
