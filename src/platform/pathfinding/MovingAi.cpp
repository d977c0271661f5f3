/*
 * Turns benchmark text into a GridGraph or a list of queries. The map loader opens the file and
 * hands the stream to the parser, which reads the header word by word and then the grid line by
 * line; the scenario loader reads one query per line. Every fault goes through one helper that
 * throws with the source name in front, so no partial result is returned.
 */
#include "platform/pathfinding/MovingAi.h"

#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>

namespace lapida {

namespace {
[[noreturn]] void fail(const std::string& source, const std::string& what) {
    throw std::runtime_error(source + ": " + what);
}
}  // namespace

GridGraph parseMovingAiMap(std::istream& in, const std::string& source) {
    std::string word;
    int width = -1, height = -1;
    while (in >> word && word != "map") {
        if (word == "type") {
            in >> word;
        } else if (word == "height") {
            if (!(in >> height)) fail(source, "bad height");
        } else if (word == "width") {
            if (!(in >> width)) fail(source, "bad width");
        } else {
            fail(source, "unknown header field '" + word + "'");
        }
    }
    if (word != "map") fail(source, "missing 'map' line");
    // A width or height the header never gave is still -1 and is rejected here, before it can size
    // the cell array.
    if (width < 1 || height < 1 || width > 1 << 14 || height > 1 << 14)
        fail(source, "width and height must be between 1 and 16384");
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(width) * height);
    std::string row;
    // Word extraction stops before the newline; without this read the first grid row would come
    // out empty.
    std::getline(in, row);  // rest of the "map" line
    for (int y = 0; y < height; ++y) {
        if (!std::getline(in, row))
            fail(source, "only " + std::to_string(y) + " of " + std::to_string(height) + " rows");
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // An exact match keeps row[x] below in range. Cells are row-major: at width 5, x = 2 in
        // row 1 lands in cell 7.
        if (static_cast<int>(row.size()) != width)
            fail(source, "row " + std::to_string(y) + " has " + std::to_string(row.size()) +
                             " cells, expected " + std::to_string(width));
        for (int x = 0; x < width; ++x) {
            const char ch = row[x];
            cells[static_cast<std::size_t>(y) * width + x] = ch == '.' || ch == 'G' || ch == 'S';
        }
    }
    return GridGraph::fromCells(width, height, cells);
}

GridGraph loadMovingAiMap(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    return parseMovingAiMap(in, path);
}

std::vector<MovingAiQuery> loadMovingAiScenario(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::string line;
    if (!std::getline(in, line) || line.rfind("version", 0) != 0)
        fail(path, "missing version line");
    std::vector<MovingAiQuery> out;
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line == "\r") continue;
        std::istringstream ls(line);
        MovingAiQuery q;
        std::string map;
        int w = 0, h = 0;
        // The map name and its size are read only to reach the coordinates behind them, then
        // dropped.
        if (!(ls >> q.bucket >> map >> w >> h >> q.start.x >> q.start.y >> q.goal.x >> q.goal.y >>
              q.optimalLength))
            fail(path, "malformed query on line " + std::to_string(lineNo));
        out.push_back(q);
    }
    return out;
}

}  // namespace lapida
