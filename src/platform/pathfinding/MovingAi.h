#pragma once
// Readers for the public grid-pathfinding benchmark format: maps (".map": a header with type,
// height and width, then one text row per grid row) and scenarios (".scen": queries with their
// optimal lengths). Used by tests and benchmarks to check the searches against known answers.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/pathfinding/GridGraph.h"

namespace lapida {

/// Parses a map: '.', 'G' and 'S' are walkable, every other cell is blocked. Row r of the file is
/// node row y = r; node size 1 from the origin. Throws std::runtime_error naming `source` and the
/// fault when the text is not a well-formed map.
GridGraph parseMovingAiMap(std::istream& in, const std::string& source);
GridGraph loadMovingAiMap(const std::string& path);

struct MovingAiQuery {
    int bucket = 0;
    NodeCoord start;
    NodeCoord goal;
    double optimalLength = 0;
};

/// Parses a scenario file (version 1). Throws std::runtime_error on a malformed line.
std::vector<MovingAiQuery> loadMovingAiScenario(const std::string& path);

}  // namespace lapida
