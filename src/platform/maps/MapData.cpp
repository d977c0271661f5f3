/*
 * Reads a Tiled JSON map into MapData and makes the path-finding grid from it. loadTiledMap checks
 * the map's header, reads the tilesets, walks the layers in order, then merges the solid cells
 * into walls and floods the floor from PlayerStart. On the way, Tiled's pixels (y down, from the
 * top-left corner) become world units (y up, origin at the map's centre, one tile a unit). The
 * problems it checks for end in a MapError through Context::fail, so the caller gets a whole map
 * or none. buildGridGraph works from the finished MapData and shares its cached graphs between
 * threads.
 */
#include "platform/maps/MapData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/AssetFile.h"

namespace lapida {

using nlohmann::json;

namespace {

constexpr int kMaxTiles = 1024;  // per side; far beyond any map of ours, small enough to be safe
// The top bits of a tile number are flags, not part of the number. kGidMask clears the upper four:
// 0x80000005 is tile 5 with kFlipX set.
constexpr std::uint32_t kFlipX = 0x80000000u, kFlipY = 0x40000000u, kGidMask = 0x0FFFFFFFu;

// Carries the path that starts each error message. Because fail() never returns, callers can use a
// pointer right after checking it, and readJsonFile can end in a catch block.
struct Context {
    std::filesystem::path file;
    [[noreturn]] void fail(const std::string& what) const {
        throw MapError(file.string() + ": " + what);
    }
};

// Null means either that the key is absent or that `o` is not an object, so callers need no type
// check first. The pointer leads into `o` and is good only while that JSON value lives. A key set
// to JSON null still gives a non-null pointer.
const json* member(const json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

double number(const Context& cx, const json& o, const char* key, const std::string& where) {
    const json* v = member(o, key);
    if (!v || !v->is_number()) cx.fail(where + ": '" + key + "' is missing or not a number");
    const double d = v->get<double>();
    if (!std::isfinite(d)) cx.fail(where + ": '" + key + "' is not a finite number");
    return d;
}

// The fallback is for an absent key only. A key that is present with the wrong type still fails in
// number(), so a typing mistake in the map is not hidden by a default.
double numberOr(const Context& cx, const json& o, const char* key, double fallback,
                const std::string& where) {
    return member(o, key) ? number(cx, o, key, where) : fallback;
}

// Missing and not a string both come back as an empty string, which callers treat as "not given".
std::string text(const json& o, const char* key) {
    const json* v = member(o, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Tiled's custom properties: [{"name":..., "type":..., "value":...}].
const json* property(const json& o, const std::string& name) {
    const json* props = member(o, "properties");
    if (!props || !props->is_array()) return nullptr;
    // The first property with the name wins; one that has no "value" counts as absent.
    for (const json& p : *props)
        if (p.is_object() && text(p, "name") == name) return member(p, "value");
    return nullptr;
}

// A value of another type, such as the string "true", counts as absent here, while floatProperty
// below fails on a wrong type. An empty result lets callers fall back to another source, as an
// object does to its tile's `solid`.
std::optional<bool> boolProperty(const json& o, const std::string& name) {
    const json* v = property(o, name);
    if (v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

std::optional<float> floatProperty(const Context& cx, const json& o, const std::string& name) {
    const json* v = property(o, name);
    if (!v) return std::nullopt;
    if (!v->is_number()) cx.fail("property '" + name + "' is not a number");
    const double d = v->get<double>();
    if (!std::isfinite(d)) cx.fail("property '" + name + "' is not a finite number");
    return static_cast<float>(d);
}

std::string stringProperty(const json& o, const std::string& name) {
    const json* v = property(o, name);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// What a tileset says about one tile. The default values also describe a tile the tileset counts
// but does not list: no sprite, not solid, no collision shapes.
struct TileInfo {
    std::string sprite;
    bool solid = false;
    float imageW = 0, imageH = 0;  // pixels
    std::vector<Rect> collision;   // pixels, in the image (y down)
};

// Covers the global tile numbers from firstGid to firstGid + count - 1. `tiles` is keyed by local
// id (global number minus firstGid) and holds only the tiles listed one by one in the JSON.
struct Tileset {
    std::uint32_t firstGid = 0;
    std::uint32_t count = 0;
    std::map<std::uint32_t, TileInfo> tiles;
    float tileW = 0, tileH = 0;
};

std::vector<Rect> collisionRects(const Context& cx, const json& tile, const std::string& where) {
    std::vector<Rect> out;
    const json* group = member(tile, "objectgroup");
    if (!group) return out;
    const json* objs = member(*group, "objects");
    if (!objs || !objs->is_array()) return out;
    for (const json& o : *objs) {
        const float x = static_cast<float>(number(cx, o, "x", where + " collision"));
        const float y = static_cast<float>(number(cx, o, "y", where + " collision"));
        const float w = static_cast<float>(numberOr(cx, o, "width", 0, where + " collision"));
        const float h = static_cast<float>(numberOr(cx, o, "height", 0, where + " collision"));
        // Shapes without a width and height, such as points, give no rectangle.
        if (w > 0 && h > 0) out.push_back({{x, y}, {x + w, y + h}});
    }
    return out;
}

void readTiles(const Context& cx, const json& ts, Tileset& set, const std::string& where) {
    set.tileW = static_cast<float>(numberOr(cx, ts, "tilewidth", 0, where));
    set.tileH = static_cast<float>(numberOr(cx, ts, "tileheight", 0, where));
    const double count = number(cx, ts, "tilecount", where);
    // The range is checked before the cast because converting a double that does not fit an
    // unsigned integer is undefined. The same holds for the tile ids below.
    if (count < 0 || count > 1e6) cx.fail(where + ": 'tilecount' is out of range");
    set.count = static_cast<std::uint32_t>(count);
    const json* tiles = member(ts, "tiles");
    if (!tiles) return;
    if (!tiles->is_array()) cx.fail(where + ": 'tiles' is not a list");
    for (const json& t : *tiles) {
        const double id = number(cx, t, "id", where + " tile");
        if (id < 0 || id >= 1e6) cx.fail(where + ": a tile id is out of range");
        TileInfo info;
        info.sprite = stringProperty(t, "sprite");
        // Without a "sprite" property the image's file name is used: "tiles/wall_a.png" gives
        // "wall_a". With neither, the sprite stays empty and the tile is not drawn in a tile
        // layer.
        if (info.sprite.empty()) {
            const std::string image = text(t, "image");
            if (!image.empty()) info.sprite = std::filesystem::path(image).stem().string();
        }
        info.solid = boolProperty(t, "solid").value_or(false);
        // Tiles cut from one shared image carry no image size of their own, so the tileset's tile
        // size stands in. The size matters later: it scales the collision shapes of placed
        // objects.
        info.imageW = static_cast<float>(numberOr(cx, t, "imagewidth", set.tileW, where + " tile"));
        info.imageH =
            static_cast<float>(numberOr(cx, t, "imageheight", set.tileH, where + " tile"));
        info.collision =
            collisionRects(cx, t, where + " tile " + std::to_string(static_cast<long>(id)));
        // An id listed twice keeps its last entry.
        set.tiles[static_cast<std::uint32_t>(id)] = std::move(info);
    }
}

json readJsonFile(const Context& cx, const std::filesystem::path& path) {
    auto text = readAssetFile(path);
    if (!text) cx.fail("cannot be read");
    try {
        return json::parse(*text);
    } catch (const json::parse_error& e) {
        cx.fail(std::string("is not valid JSON (") + e.what() + ")");
    }
}

std::vector<Tileset> readTilesets(const Context& cx, const json& map) {
    std::vector<Tileset> out;
    const json* list = member(map, "tilesets");
    if (!list) return out;
    if (!list->is_array()) cx.fail("'tilesets' is not a list");
    for (const json& entry : *list) {
        Tileset set;
        const double first = number(cx, entry, "firstgid", "tileset");
        // Numbers start at 1 because 0 marks an empty cell, and must fit below the flag bits.
        if (first < 1 || first > kGidMask) cx.fail("tileset: 'firstgid' is out of range");
        set.firstGid = static_cast<std::uint32_t>(first);
        const std::string source = text(entry, "source");
        if (!source.empty()) {
            const std::filesystem::path p(source);
            const std::string ext = p.extension().string();
            if (ext != ".json" && ext != ".tsj")
                cx.fail("tileset '" + source +
                        "' is not a JSON tileset (embed it, or export it as .tsj)");
            if (p.is_absolute())
                cx.fail("tileset '" + source + "' must be given relative to the map");
            // The tileset's path is taken from the map's folder, not the working directory. This
            // second Context makes read errors name the tileset file; the catch below wraps them
            // so that the message names the map as well.
            const Context inner{cx.file.parent_path() / p};
            json ts;
            try {
                ts = readJsonFile(inner, inner.file);
            } catch (const MapError& e) {
                cx.fail(std::string("tileset: ") + e.what());
            }
            readTiles(cx, ts, set, "tileset '" + source + "'");
        } else {
            readTiles(cx, entry, set, "tileset '" + text(entry, "name") + "'");
        }
        out.push_back(std::move(set));
    }
    // findTile depends on this order; the map may list its tilesets in any.
    std::sort(out.begin(), out.end(),
              [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });
    return out;
}

// The tile of a gid (flags removed), or null when no tileset holds it.
const TileInfo* findTile(const std::vector<Tileset>& sets, std::uint32_t gid) {
    // The last set that starts at or below the number owns it. With sets starting at 1 and 101,
    // number 105 belongs to the second, as local id 4.
    const Tileset* owner = nullptr;
    for (const Tileset& s : sets)
        if (gid >= s.firstGid) owner = &s;
    if (!owner) return nullptr;
    const std::uint32_t local = gid - owner->firstGid;
    // Past the owner's count the number falls in a gap between sets, or after the last one, and
    // has no tile.
    if (local >= owner->count) return nullptr;
    // Shared by the unlisted tiles and static, so the returned pointer stays good after the call.
    // Such a tile draws nothing in a tile layer and blocks only when the layer is solid.
    static const TileInfo kPlain;
    auto it = owner->tiles.find(local);
    return it == owner->tiles.end() ? &kPlain : &it->second;
}

std::vector<std::uint8_t> decodeBase64(const Context& cx, const std::string& s,
                                       const std::string& where) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    // `bits` counts the bits in `acc` not yet written out. For "TW" the values 19 and 22 make 12
    // bits, 1238; the upper eight give byte 77 and four bits wait for the next character. Bits
    // left at the end are dropped.
    int bits = 0, acc = 0;
    for (char c : s) {
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        const int v = val(c);
        if (v < 0) cx.fail(where + ": the base64 data has a bad character");
        // Cutting to 24 bits keeps `acc` from overflowing on long data. No more than 12 bits are
        // ever pending, so nothing needed is lost.
        acc = ((acc << 6) | v) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::vector<std::uint32_t> layerData(const Context& cx, const json& layer, int w, int h,
                                     const std::string& where) {
    const json* data = member(layer, "data");
    if (!data) cx.fail(where + ": no 'data'");
    // A list, base64 text and comma-separated text all end up as w * h raw numbers, row by row
    // from the top, with the flip flags still in them.
    const std::size_t want = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint32_t> cells;
    const std::string encoding = text(layer, "encoding");
    if (data->is_array()) {
        cells.reserve(want);
        for (const json& v : *data) {
            if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
                cx.fail(where + ": tile data holds something that is not a tile number");
            const auto n = v.get<unsigned long long>();
            // The whole 32-bit range is allowed because the flags sit in the top bits.
            if (n > 0xFFFFFFFFull) cx.fail(where + ": a tile number is out of range");
            cells.push_back(static_cast<std::uint32_t>(n));
        }
    } else if (data->is_string() && encoding == "base64") {
        if (!text(layer, "compression").empty())
            cx.fail(where + ": compressed tile data is not supported (save the layer as CSV)");
        const std::vector<std::uint8_t> bytes = decodeBase64(cx, data->get<std::string>(), where);
        if (bytes.size() % 4 != 0)
            cx.fail(where + ": the base64 data is not a whole number of tiles");
        // Four bytes make one number, lowest byte first, whatever the machine's own byte order: 05
        // 00 00 80 gives 0x80000005.
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
            cells.push_back(std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                            std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
    } else if (data->is_string()) {
        std::stringstream ss(data->get<std::string>());
        std::string item;
        while (std::getline(ss, item, ',')) {
            const auto b = item.find_first_not_of(" \r\n\t");
            // Blank items are skipped, so a comma at the end of the text is harmless.
            if (b == std::string::npos) continue;
            const auto e = item.find_last_not_of(" \r\n\t");
            const std::string num = item.substr(b, e - b + 1);
            // Digits only, and ten at most, so std::stoull cannot throw: the largest value,
            // 9999999999, fits in 64 bits. The 32-bit limit is checked afterwards.
            if (num.find_first_not_of("0123456789") != std::string::npos || num.size() > 10)
                cx.fail(where + ": tile data holds '" + num + "', not a tile number");
            const unsigned long long n = std::stoull(num);
            if (n > 0xFFFFFFFFull) cx.fail(where + ": a tile number is out of range");
            cells.push_back(static_cast<std::uint32_t>(n));
        }
    } else {
        cx.fail(where + ": 'data' is neither a list nor text");
    }
    // The caller indexes the cells up to w * h with no further check, so a short or long layer
    // must stop here.
    if (cells.size() != want)
        cx.fail(where + ": has " + std::to_string(cells.size()) + " tiles, the map needs " +
                std::to_string(want));
    return cells;
}

// Greedy merge of marked cells into rectangles: each run grows right, then down while the whole
// run below is marked. Rows are top to bottom.
struct CellRect {
    int x, y, w, h;
};
// `marked` holds w * h cells, and `same` compares a cell with the rectangle's top-left one. `used`
// puts each marked cell in exactly one rectangle. On a 3 by 2 grid with only the bottom-right cell
// unmarked, the top row becomes {0,0,3,1}, because the row below is not whole, and the rest
// becomes {0,1,2,1}.
template <class Same>
std::vector<CellRect> mergeCells(int w, int h, Same same, const std::vector<char>& marked) {
    std::vector<char> used(marked.size(), 0);
    std::vector<CellRect> out;
    auto at = [w](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!marked[at(x, y)] || used[at(x, y)]) continue;
            int rw = 1;
            while (x + rw < w && marked[at(x + rw, y)] && !used[at(x + rw, y)] &&
                   same(at(x, y), at(x + rw, y)))
                ++rw;
            int rh = 1;
            for (bool grow = true; grow && y + rh < h;) {
                // A row is added only when all its `rw` cells fit; one failure ends the growth, so
                // the result stays a full rectangle.
                for (int k = 0; k < rw; ++k) {
                    const std::size_t i = at(x + k, y + rh);
                    if (!marked[i] || used[i] || !same(at(x, y), i)) {
                        grow = false;
                        break;
                    }
                }
                if (grow) ++rh;
            }
            for (int yy = y; yy < y + rh; ++yy)
                for (int xx = x; xx < x + rw; ++xx) used[at(xx, yy)] = 1;
            out.push_back({x, y, rw, rh});
        }
    return out;
}

}  // namespace

// Gathers what stops movement as upright boxes in world units: merged tile walls, invisible walls
// and the colliders of solid furniture. buildGridGraph gives this list to the graph.
std::vector<WallRect> MapData::blockers() const {
    std::vector<WallRect> out;
    for (const Rect& r : wallRects) out.push_back({r.min, r.max});
    for (const Rect& r : invisibleWalls) out.push_back({r.min, r.max});
    for (const MapPiece& p : furniture) {
        if (!p.solid) continue;
        for (const Rect& c : p.colliders) {
            // A turned collider is replaced by the upright box around its four corners. At 90
            // degrees a 2 by 1 box becomes 1 by 2; at 45 degrees it grows to about 2.12 by 2.12,
            // so it blocks more than the piece covers. Starting from infinities lets the first
            // corner set both ends.
            Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
            for (Vec2 corner : {c.min, c.max, Vec2{c.min.x, c.max.y}, Vec2{c.max.x, c.min.y}}) {
                const Vec2 w = p.center + corner.rotated(p.rotation);
                lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
                hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
            }
            out.push_back({lo, hi});
        }
    }
    return out;
}

MapData loadTiledMap(const std::filesystem::path& file) {
    const Context cx{file};
    std::error_code ec;
    // With the error code this test does not throw, so a missing file ends in a MapError like the
    // other faults.
    if (!std::filesystem::is_regular_file(file, ec)) cx.fail("no such map file");
    const json map = readJsonFile(cx, file);
    if (!map.is_object()) cx.fail("is not a Tiled map (the top level is not an object)");
    if (member(map, "type") && text(map, "type") != "map")
        cx.fail("is not a Tiled map ('type' is not \"map\")");
    if (text(map, "orientation") != "orthogonal") cx.fail("only orthogonal maps are supported");
    if (const json* inf = member(map, "infinite"); inf && inf->is_boolean() && inf->get<bool>())
        cx.fail("infinite maps are not supported (turn 'Infinite' off in the map properties)");

    const double wd = number(cx, map, "width", "map"), hd = number(cx, map, "height", "map");
    // Whole numbers in range are required before the casts to int below. The upper limit also
    // bounds the cell arrays, at 1024 * 1024 entries each.
    if (wd < 1 || hd < 1 || wd > kMaxTiles || hd > kMaxTiles || wd != std::floor(wd) ||
        hd != std::floor(hd))
        cx.fail("map size " + std::to_string(wd) + " x " + std::to_string(hd) + " is not 1.." +
                std::to_string(kMaxTiles) + " whole tiles");
    const double tw = number(cx, map, "tilewidth", "map"),
                 th = number(cx, map, "tileheight", "map");
    if (tw <= 0 || th <= 0) cx.fail("tile size must be positive");
    // One scale, `px`, serves both axes from here on, which only works for square tiles.
    if (tw != th) cx.fail("tiles must be square (one tile is one world unit)");

    MapData out;
    out.file = file;
    const int W = static_cast<int>(wd), H = static_cast<int>(hd);
    out.width = W;
    out.height = H;
    out.name = stringProperty(map, "name");
    // A map without a "name" property is called after its file, without the extension.
    if (out.name.empty()) out.name = file.stem().string();
    if (auto v = floatProperty(cx, map, "gridNodeSize")) out.gridNodeSize = *v;
    if (auto v = floatProperty(cx, map, "gridClearance")) out.gridClearance = *v;
    // buildGridGraph divides by the node size, so zero must not pass, and the lower limit keeps
    // the number of nodes bounded.
    if (!(out.gridNodeSize >= 0.05f && out.gridNodeSize <= 4))
        cx.fail("property 'gridNodeSize' must be 0.05..4");
    if (!(out.gridClearance >= 0 && out.gridClearance <= 8))
        cx.fail("property 'gridClearance' must be 0..8");
    const float halfW = static_cast<float>(W) * 0.5f, halfH = static_cast<float>(H) * 0.5f;
    out.bounds = {{-halfW, -halfH}, {halfW, halfH}};
    // Pixels per world unit. On a 20 by 10 map with 32 pixel tiles, pixel (64, 32) is 64 / 32 - 10
    // = -8 across and 5 - 32 / 32 = 4 up.
    const float px = static_cast<float>(tw);
    // Tiled pixels (y down from the top-left corner) to world units.
    auto world = [&](float x, float y) { return Vec2{x / px - halfW, halfH - y / px}; };
    // Cell rows count downwards while world y goes up, so the lower edge comes from y + h. On a 20
    // by 10 map the top-left cell spans (-10, 4) to (-9, 5).
    auto cellRect = [&](int x, int y, int w, int h) {
        return Rect{{static_cast<float>(x) - halfW, halfH - static_cast<float>(y + h)},
                    {static_cast<float>(x + w) - halfW, halfH - static_cast<float>(y)}};
    };

    const std::vector<Tileset> sets = readTilesets(cx, map);
    const json* layers = member(map, "layers");
    if (!layers || !layers->is_array()) cx.fail("no 'layers' list");

    const std::size_t cellCount = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    // One grid for all tile layers: a cell is solid as soon as any layer makes it so. Furniture
    // and invisible walls are kept as shapes and do not mark it.
    std::vector<char> solid(cellCount, 0);
    bool havePlayerStart = false;
    int tileLayer = 0;
    int layerNo = 0;
    for (const json& layer : *layers) {
        ++layerNo;
        std::string lname = text(layer, "name");
        const std::string where =
            "layer '" + (lname.empty() ? "#" + std::to_string(layerNo) : lname) + "'";
        const std::string type = text(layer, "type");
        const json* vis = member(layer, "visible");
        // Hiding a tile layer stops its drawing only; its solid tiles still become walls. That
        // allows a layer that does nothing but block. Object layers are read whether visible or
        // not.
        const bool visible = !vis || !vis->is_boolean() || vis->get<bool>();
        if (type == "tilelayer") {
            if (member(layer, "chunks"))
                cx.fail(where + ": chunked (infinite) layers are not supported");
            const double lw = numberOr(cx, layer, "width", W, where),
                         lh = numberOr(cx, layer, "height", H, where);
            if (lw != W || lh != H) cx.fail(where + ": its size differs from the map's");
            const std::vector<std::uint32_t> cells = layerData(cx, layer, W, H, where);
            const bool layerSolid = boolProperty(layer, "solid").value_or(false);
            // Separate for each layer, unlike `solid`, because tiles of different layers are drawn
            // at different sorting orders and must not be merged.
            std::vector<char> drawn(cellCount, 0);
            for (std::size_t i = 0; i < cellCount; ++i) {
                const std::uint32_t gid = cells[i] & kGidMask;
                if (gid == 0) continue;
                const TileInfo* tile = findTile(sets, gid);
                if (!tile)
                    cx.fail(where + ": tile " + std::to_string(gid) + " at column " +
                            std::to_string(i % W) + ", row " + std::to_string(i / W) +
                            " is in no tileset");
                if (layerSolid || tile->solid) solid[i] = 1;
                if (visible && !tile->sprite.empty()) drawn[i] = 1;
            }
            // Cells merge only when their raw numbers are equal, flags included, so one sprite and
            // one pair of flips hold for the whole run.
            const auto runs = mergeCells(
                W, H, [&](std::size_t a, std::size_t b) { return cells[a] == cells[b]; }, drawn);
            for (const CellRect& r : runs) {
                const std::uint32_t raw = cells[static_cast<std::size_t>(r.y) * W + r.x];
                MapTileRun run;
                // findTile cannot return null here: a cell is marked as drawn only after its tile
                // was found.
                run.sprite = findTile(sets, raw & kGidMask)->sprite;
                run.rect = cellRect(r.x, r.y, r.w, r.h);
                run.sortingOrder = kTileLayerOrder + tileLayer;
                run.flipX = (raw & kFlipX) != 0;
                run.flipY = (raw & kFlipY) != 0;
                out.tiles.push_back(std::move(run));
            }
            // Counts tile layers only, so a later layer is drawn above an earlier one whatever
            // object layers lie between. A hidden layer still uses up its number.
            ++tileLayer;
        } else if (type == "objectgroup") {
            const json* objs = member(layer, "objects");
            if (!objs) continue;
            if (!objs->is_array()) cx.fail(where + ": 'objects' is not a list");
            for (const json& o : *objs) {
                const std::string oname = text(o, "name");
                const std::string owhere = where + " object '" + oname + "'";
                const float x = static_cast<float>(number(cx, o, "x", owhere));
                const float y = static_cast<float>(number(cx, o, "y", owhere));
                const float w = static_cast<float>(numberOr(cx, o, "width", 0, owhere));
                const float h = static_cast<float>(numberOr(cx, o, "height", 0, owhere));
                const float rot = static_cast<float>(numberOr(cx, o, "rotation", 0, owhere));
                // A point is handled before the size checks and ends with `continue`, so it never
                // becomes furniture or a wall.
                const json* pt = member(o, "point");
                if (pt && pt->is_boolean() && pt->get<bool>()) {
                    if (oname.empty()) cx.fail(where + ": a point has no name");
                    // Points are looked up by name, so a second one would silently replace the
                    // first.
                    if (out.points.count(oname))
                        cx.fail(where + ": two points are named '" + oname + "'");
                    const Vec2 at = world(x, y);
                    if (!out.bounds.contains(at)) cx.fail(owhere + " lies outside the map");
                    out.points[oname] = at;
                    if (oname == "PlayerStart") {
                        out.playerStart = at;
                        havePlayerStart = true;
                    }
                    continue;
                }
                if (w < 0 || h < 0) cx.fail(owhere + ": negative size");
                if (const json* g = member(o, "gid")) {
                    if (!g->is_number_integer() || g->get<long long>() < 0)
                        cx.fail(owhere + ": 'gid' is not a tile number");
                    const auto raw =
                        static_cast<std::uint32_t>(g->get<unsigned long long>() & 0xFFFFFFFFull);
                    const TileInfo* tile = findTile(sets, raw & kGidMask);
                    if (!tile)
                        cx.fail(owhere + ": tile " + std::to_string(raw & kGidMask) +
                                " is in no tileset");
                    MapPiece piece;
                    piece.name = oname;
                    // The object's own "sprite" property goes before the tile's, so one tile can
                    // stand in for several looks.
                    piece.sprite = stringProperty(o, "sprite");
                    if (piece.sprite.empty()) piece.sprite = tile->sprite;
                    piece.flipX = (raw & kFlipX) != 0;
                    piece.flipY = (raw & kFlipY) != 0;
                    // An object without a size takes its tile's image size; if that is unknown
                    // too, the piece is refused, since its size is needed for the centre and
                    // colliders.
                    const float ow = w > 0 ? w : tile->imageW, oh = h > 0 ? h : tile->imageH;
                    if (!(ow > 0 && oh > 0)) cx.fail(owhere + ": no size");
                    // With 32 pixel tiles a 64 by 32 object is 2 by 1 units. If its corner is at
                    // world (3, -1) and it is not turned, its centre is (4, -0.5). Tiled turns
                    // such an object about that corner, so the offset to the centre is turned as
                    // well, and the rotation must be set first.
                    piece.size = {ow / px, oh / px};
                    piece.rotation = -rot;  // Tiled turns clockwise on screen
                    // Tile objects hang from their bottom-left corner.
                    piece.center =
                        world(x, y) +
                        Vec2{piece.size.x * 0.5f, piece.size.y * 0.5f}.rotated(piece.rotation);
                    // The object's own property decides in either direction: it can make a solid
                    // tile passable or a plain one solid.
                    piece.solid = boolProperty(o, "solid").value_or(tile->solid);
                    piece.sortingOrder = kFurnitureOrder;
                    if (piece.solid) {
                        // Collision shapes are drawn on the tile's image, so they stretch with the
                        // placed object. An unknown image size leaves them unscaled.
                        const float sx = tile->imageW > 0 ? ow / tile->imageW : 1,
                                    sy = tile->imageH > 0 ? oh / tile->imageH : 1;
                        // Example: a 32 by 32 image placed at 64 by 64 with 32 pixel tiles is 2 by
                        // 2 units, with a scale of 2. A shape over the lower half, (0, 16) to (32,
                        // 32), becomes (-1, -1) to (1, 0). As y turns over, the shape's max y
                        // gives the lower edge.
                        for (const Rect& c : tile->collision) {
                            // Image pixels (y down) to the piece's frame (centred, y up).
                            Vec2 lo{c.min.x * sx / px - piece.size.x * 0.5f,
                                    piece.size.y * 0.5f - c.max.y * sy / px};
                            Vec2 hi{c.max.x * sx / px - piece.size.x * 0.5f,
                                    piece.size.y * 0.5f - c.min.y * sy / px};
                            // Mirroring about the centre also swaps the two edges: 0.2..0.5
                            // becomes -0.5..-0.2. Negating them alone would leave lo greater than
                            // hi. The rotation is not applied here; blockers() does that.
                            if (piece.flipX) {
                                const float l = lo.x;
                                lo.x = -hi.x;
                                hi.x = -l;
                            }
                            if (piece.flipY) {
                                const float l = lo.y;
                                lo.y = -hi.y;
                                hi.y = -l;
                            }
                            piece.colliders.push_back({lo, hi});
                        }
                        // A solid piece whose tile has no collision shapes blocks with its full
                        // size.
                        if (piece.colliders.empty())
                            piece.colliders.push_back({{-piece.size.x * 0.5f, -piece.size.y * 0.5f},
                                                       {piece.size.x * 0.5f, piece.size.y * 0.5f}});
                    }
                    out.furniture.push_back(std::move(piece));
                } else if (boolProperty(o, "solid").value_or(false)) {
                    // Invisible walls are stored as upright rectangles with no rotation, so only
                    // whole turns pass. An object that is no point, has no tile and is not solid
                    // is left out of the map.
                    if (std::fmod(std::fabs(rot), 360.0f) != 0)
                        cx.fail(owhere + ": a turned invisible wall is not supported");
                    if (!(w > 0 && h > 0)) cx.fail(owhere + ": an invisible wall needs a size");
                    // The y axis turns over in world(), so the object's top-left corner has the
                    // larger y; min and max put the corners back in order.
                    const Vec2 a = world(x, y), b = world(x + w, y + h);
                    out.invisibleWalls.push_back({{std::min(a.x, b.x), std::min(a.y, b.y)},
                                                  {std::max(a.x, b.x), std::max(a.y, b.y)}});
                }
            }
        }
        // Image layers and groups carry nothing the game uses.
    }

    if (!havePlayerStart) cx.fail("no point named 'PlayerStart' (where the character starts)");
    // Walls are merged once, after all layers, and only solidity counts, so cells with different
    // tiles join into one wall. Fewer rectangles mean fewer blockers for the graph.
    const auto walls = mergeCells(
        W, H, [](std::size_t, std::size_t) { return true; }, solid);
    for (const CellRect& r : walls) out.wallRects.push_back(cellRect(r.x, r.y, r.w, r.h));

    // The floor reachable from the start, for the walkable bounds.
    const int sx = std::clamp(static_cast<int>(std::floor(out.playerStart.x + halfW)), 0, W - 1);
    // Row of the start, counted from the top. The clamp is for a start right on the far edge: on a
    // map 10 tiles high, y = -5 gives row 10, which becomes 9.
    const int sy = std::clamp(static_cast<int>(std::floor(halfH - out.playerStart.y)), 0, H - 1);
    if (solid[static_cast<std::size_t>(sy) * W + sx]) cx.fail("'PlayerStart' stands in a wall");
    // Cells are marked when pushed, not when popped, so each enters the stack at most once. The
    // explicit stack replaces recursion, which could go very deep on a large open map.
    std::vector<char> seen(cellCount, 0);
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    seen[static_cast<std::size_t>(sy) * W + sx] = 1;
    int minX = sx, maxX = sx, minY = sy, maxY = sy;
    while (!stack.empty()) {
        auto [cxl, cyl] = stack.back();
        stack.pop_back();
        minX = std::min(minX, cxl);
        maxX = std::max(maxX, cxl);
        minY = std::min(minY, cyl);
        maxY = std::max(maxY, cyl);
        // Only the four side neighbours count, so the flood does not slip between two walls that
        // touch at a corner.
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = cxl + dx[k], ny = cyl + dy[k];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const std::size_t i = static_cast<std::size_t>(ny) * W + nx;
            if (seen[i] || solid[i]) continue;
            seen[i] = 1;
            stack.push_back({nx, ny});
        }
    }
    // The smallest and largest cells are both included, hence the + 1. The result is the box
    // around the floor reached, so it can also contain walls and closed-off rooms.
    out.walkBounds = cellRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
    return out;
}

std::shared_ptr<const GridGraph> buildGridGraph(const MapData& map) {
    const float node = map.gridNodeSize;
    // The small amount taken off keeps rounding from adding a node: 20 units at 0.5 should give
    // 40, and a quotient of 40.00001 would otherwise round up to 41. A real remainder still gets
    // its own node, and there is at least one.
    const int w = std::max(1, static_cast<int>(std::ceil(map.bounds.size().x / node - 1e-4f)));
    const int h = std::max(1, static_cast<int>(std::ceil(map.bounds.size().y / node - 1e-4f)));
    const std::vector<WallRect> walls = map.blockers();

    // A graph never changes once built, and its jump table costs a second or more of processor
    // time: the graphs of the last few maps are kept, so a map played again (the next run, a
    // replay in the same process) reuses both. Keyed by everything the graph is made from.
    std::string key;
    // Values go in as raw bytes, so graphs are shared only on an exact match, wall order included.
    // The fixed-size fields come first and the wall list last, so its varying length cannot be
    // confused with them.
    auto put = [&key](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
    put(&map.bounds.min, sizeof map.bounds.min);
    put(&node, sizeof node);
    put(&w, sizeof w);
    put(&h, sizeof h);
    put(&map.gridClearance, sizeof map.gridClearance);
    for (const WallRect& r : walls) put(&r, sizeof r);
    static std::mutex mutex;
    static std::vector<std::pair<std::string, std::shared_ptr<const GridGraph>>>
        kept;  // newest last
    constexpr std::size_t kKept = 4;
    // Held while the graph is built as well: a second thread that wants the same map waits and
    // then finds it in `kept` instead of building it again. Threads asking for other maps wait
    // too.
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].first == key) {
            // A hit moves to the end, so the front is the one unused for longest. From A, B, C, D
            // a hit on B gives A, C, D, B, and the next new graph pushes out A.
            std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
            return kept.back().second;
        }
    auto graph = std::make_shared<const GridGraph>(
        GridGraph::fromWalls(map.bounds.min, node, w, h, walls, map.gridClearance));
    // Dropping an entry gives up only the cache's share; a caller that still holds the graph keeps
    // it alive.
    if (kept.size() == kKept) kept.erase(kept.begin());
    kept.emplace_back(std::move(key), graph);
    return graph;
}

}  // namespace lapida
