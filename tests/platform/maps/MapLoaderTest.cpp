// The map loader on a small fixture map and on broken files, and the facts the shipped maps
// must keep for the game (centred, the life orb's box and the spawn squares on walkable floor,
// every room reachable).
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/maps/MapLoader.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Physics3D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/render/SpriteRenderer.h"

namespace lapida {
namespace {

const std::filesystem::path kData = std::filesystem::path(LAPIDA_TEST_DATA) / "maps";

float area(const Rect& r) { return r.size().x * r.size().y; }

// A rectangle of a piece's own frame in the world (the bounding box when turned).
Rect placed(const MapPiece& p, const Rect& r) {
    Rect out{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (Vec2 c : {r.min, r.max, Vec2{r.min.x, r.max.y}, Vec2{r.max.x, r.min.y}}) {
        const Vec2 w = p.center + c.rotated(p.rotation);
        out.min = {std::min(out.min.x, w.x), std::min(out.min.y, w.y)};
        out.max = {std::max(out.max.x, w.x), std::max(out.max.y, w.y)};
    }
    // Rounding of the turn: a hair inside counts as inside.
    out.min += Vec2{1e-4f, 1e-4f};
    out.max -= Vec2{1e-4f, 1e-4f};
    return out;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(MapData, SmallFixtureReadsPointsWallsFurnitureAndBounds) {
    const MapData m = loadTiledMap(kData / "small.json");
    EXPECT_EQ(m.name, "Prueba");
    EXPECT_EQ(m.bounds, (Rect{{-4, -3}, {4, 3}}));
    EXPECT_EQ(m.playerStart, (Vec2{-2.5f, 1.5f}));
    EXPECT_EQ(m.points.at("Salida"), (Vec2{2.5f, 1.5f}));
    EXPECT_EQ(m.walkBounds, (Rect{{-3, -2}, {3, 2}}));

    // 26 wall tiles in five rectangles that cover them exactly once.
    ASSERT_EQ(m.wallRects.size(), 5u);
    float total = 0;
    for (std::size_t i = 0; i < m.wallRects.size(); ++i) {
        total += area(m.wallRects[i]);
        for (std::size_t j = i + 1; j < m.wallRects.size(); ++j) EXPECT_FALSE(overlaps(m.wallRects[i], m.wallRects[j]));
    }
    EXPECT_FLOAT_EQ(total, 26);
    ASSERT_EQ(m.invisibleWalls.size(), 1u);
    EXPECT_EQ(m.invisibleWalls[0], (Rect{{-3, -2}, {-1, -1}}));

    // The table: drawn 2 x 2, solid where its collision rectangle says (a quarter unit in).
    ASSERT_EQ(m.furniture.size(), 1u);
    const MapPiece& t = m.furniture[0];
    EXPECT_EQ(t.sprite, "house_table");
    EXPECT_EQ(t.center, (Vec2{2, 0}));
    EXPECT_EQ(t.size, (Vec2{2, 2}));
    ASSERT_EQ(t.colliders.size(), 1u);
    EXPECT_EQ(t.colliders[0], (Rect{{-0.75f, -0.75f}, {0.75f, 0.75f}}));

    // Drawing: the floor in one run (sprite named by its image), the walls in five.
    ASSERT_EQ(m.tiles.size(), 6u);
    EXPECT_EQ(m.tiles[0].sprite, "house_floor_wood");
    EXPECT_EQ(m.tiles[0].rect, m.bounds);
    EXPECT_EQ(m.tiles[1].sprite, "house_wall");
    EXPECT_LT(m.tiles[0].sortingOrder, m.tiles[1].sortingOrder);

    auto grid = buildGridGraph(m);
    EXPECT_EQ(grid->width(), 16);
    EXPECT_EQ(grid->height(), 12);
    EXPECT_TRUE(grid->walkable(grid->nodeAt(m.playerStart)));
    EXPECT_FALSE(grid->walkable(grid->nodeAt({2, 0})));       // the table
    EXPECT_FALSE(grid->walkable(grid->nodeAt({-2, -1.5f})));  // the invisible wall
    EXPECT_FALSE(grid->walkable(grid->nodeAt({-0.5f, 2})));   // the inner wall
    EXPECT_EQ(grid->region(grid->nodeAt(m.playerStart)), grid->region(grid->nodeAt(m.points.at("Salida"))));
}

class MapBuild : public ::testing::Test {
protected:
    MapBuild() {
        Log::setConsoleEnabled(false);
        engine.addSystem(&world);
        engine.addSystem(&world3d);
    }
    ~MapBuild() override { Log::setConsoleEnabled(true); }
    Engine engine{1};
    PhysicsWorld2D world;
    PhysicsWorld3D world3d;
};

TEST_F(MapBuild, WallsAreTaggedCollidersForRaysAndTheWallTest) {
    const MapInfo info = buildMap(engine, kData / "small.json");
    EXPECT_EQ(info.name, "Prueba");
    ASSERT_TRUE(info.grid);
    ASSERT_TRUE(info.root);
    EXPECT_EQ(info.root->name(), "Mapa");
    // Five wall rectangles, the invisible wall and the table.
    EXPECT_EQ(engine.findGameObjectsWithTag("pared").size(), 7u);
    for (GameObject* w : engine.findGameObjectsWithTag("pared")) EXPECT_EQ(w->layer(), layers::Wall);
    EXPECT_EQ(world.colliderCount(), 7u);
    EXPECT_EQ(engine.findObjectsOfType<SpriteRenderer>().size(), 7u);

    RaycastHit2D h = Physics2D::raycast(info.playerStart, {1, 0});
    ASSERT_TRUE(h);
    EXPECT_EQ(h.gameObject()->tag(), "pared");
    EXPECT_NEAR(h.distance, 1.5f, 1e-4);

    struct Case {
        Vec2 at;
        bool blocked;
    };
    const Case cases[] = {{{-3.5f, 0.5f}, true}, {{2, 0}, true},     {{-2, -1.5f}, true},
                          {{0.5f, -1.5f}, false}, {{2.9f, 0}, false}, {{-2.5f, 1.5f}, false}};
    for (const Case& c : cases) {
        RaycastHit3D hit;
        EXPECT_EQ(Physics3D::raycast({c.at, -2}, {0, 0, 1}, 512, &hit), c.blocked) << c.at.x << "," << c.at.y;
        if (c.blocked) {
            EXPECT_NEAR(hit.distance, 1, 1e-5);
        }
    }
    // Nothing but the map in the scene, and nothing of it meets anything.
    engine.runFrame(Engine::kFixedDeltaTime);
    EXPECT_EQ(world.contactCount(), 0u);
    EXPECT_EQ(world3d.contactCount(), 0u);
}

// Broken files: every one gives a MapError naming the file and the fault, none crashes.
TEST(MapData, BrokenFilesGiveClearErrors) {
    const std::string okTileset =
        R"("tilesets":[{"firstgid":1,"tilecount":1,"tiles":[{"id":0,"image":"a.png","imagewidth":64,"imageheight":64}]}])";
    const std::string okPoint = R"({"type":"objectgroup","objects":[{"name":"PlayerStart","point":true,"x":32,"y":32}]})";
    auto map = [&](const std::string& head, const std::string& layers, const std::string& tilesets) {
        return "{" + head + R"(,"layers":[)" + layers + "]," + tilesets + "}";
    };
    const std::string head = R"("type":"map","orientation":"orthogonal","width":2,"height":2,"tilewidth":64,"tileheight":64)";
    const std::string floor = R"({"type":"tilelayer","name":"suelo","width":2,"height":2,"data":[1,1,1,1]})";
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"notjson", "{ nope", "not valid JSON"},
        {"array", "[1,2]", "not a Tiled map"},
        {"iso", map(R"("type":"map","orientation":"isometric","width":2,"height":2,"tilewidth":64,"tileheight":64)", floor, okTileset), "orthogonal"},
        {"infinite", map(head + R"(,"infinite":true)", floor, okTileset), "infinite"},
        {"nosize", map(R"("type":"map","orientation":"orthogonal","tilewidth":64,"tileheight":64)", floor, okTileset), "'width'"},
        {"huge", map(R"("type":"map","orientation":"orthogonal","width":100000,"height":2,"tilewidth":64,"tileheight":64)", floor, okTileset), "map size"},
        {"nonsquare", map(R"("type":"map","orientation":"orthogonal","width":2,"height":2,"tilewidth":64,"tileheight":32)", floor, okTileset), "square"},
        {"short", map(head, R"({"type":"tilelayer","name":"suelo","width":2,"height":2,"data":[1,1,1]}, )" + okPoint, okTileset), "has 3 tiles"},
        {"badgid", map(head, R"({"type":"tilelayer","name":"suelo","width":2,"height":2,"data":[1,1,1,7]}, )" + okPoint, okTileset), "tile 7 at column 1, row 1"},
        {"badcsv", map(head, R"({"type":"tilelayer","name":"suelo","width":2,"height":2,"encoding":"csv","data":"1,1,x,1"}, )" + okPoint, okTileset), "'x'"},
        {"zlib", map(head, R"({"type":"tilelayer","name":"suelo","width":2,"height":2,"encoding":"base64","compression":"zlib","data":"eJw="}, )" + okPoint, okTileset), "compressed"},
        {"tsx", map(head, floor + "," + okPoint, R"("tilesets":[{"firstgid":1,"source":"casa.tsx"}])"), "casa.tsx"},
        {"missingtsj", map(head, floor + "," + okPoint, R"("tilesets":[{"firstgid":1,"source":"nada.tsj"}])"), "cannot be read"},
        {"nostart", map(head, floor, okTileset), "PlayerStart"},
        {"startinwall", map(head, R"({"type":"tilelayer","name":"p","width":2,"height":2,"properties":[{"name":"solid","type":"bool","value":true}],"data":[1,0,0,0]}, )" + okPoint, okTileset), "stands in a wall"},
        {"twopoints", map(head, floor + R"(,{"type":"objectgroup","objects":[{"name":"PlayerStart","point":true,"x":32,"y":32},{"name":"PlayerStart","point":true,"x":96,"y":96}]})", okTileset), "two points"},
        {"pointoutside", map(head, floor + R"(,{"type":"objectgroup","objects":[{"name":"PlayerStart","point":true,"x":-500,"y":32}]})", okTileset), "outside the map"},
        {"badgrid", map(head + R"(,"properties":[{"name":"gridNodeSize","type":"float","value":0}])", floor + "," + okPoint, okTileset), "gridNodeSize"},
        {"stringx", map(head, floor + R"(,{"type":"objectgroup","objects":[{"name":"PlayerStart","point":true,"x":"a","y":32}]})", okTileset), "'x'"},
    };
    const auto dir = std::filesystem::temp_directory_path() / "lapida_map_tests";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        const auto file = dir / (std::string(c.name) + ".json");
        std::ofstream(file) << c.text;
        try {
            loadTiledMap(file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MapError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(file.string()), std::string::npos) << c.name << ": " << msg;
            EXPECT_NE(msg.find(c.says), std::string::npos) << c.name << ": " << msg;
        }
    }
    std::filesystem::remove_all(dir);

    // The committed broken fixture, and a file that is not there.
    for (const auto& f : {kData / "broken.json", kData / "no-such-map.json"}) {
        try {
            loadTiledMap(f);
            ADD_FAILURE() << f << ": no error";
        } catch (const MapError& e) {
            EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
        }
    }
}

// The coordinate facts the run relies on, for every shipped map.
class ShippedMap : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedMap, FitsTheRun) {
    const MapData m = loadTiledMap(mapFile(GetParam()));
    EXPECT_EQ(m.name, GetParam());
    EXPECT_EQ(m.bounds.center(), (Vec2{0, 0}));
    // The life orb wanders in this box; the spawn and drop squares are centred on the origin
    // (half size 11: x, y in -11..11 for spawns, -11..10 for drops).
    const Rect orbBox{{-10.3f, -10.4f}, {9.6f, 9.3f}};
    const Rect spawnSquare{{-11, -11}, {11, 11}};
    EXPECT_TRUE(m.walkBounds.contains(orbBox));
    EXPECT_TRUE(m.walkBounds.contains(spawnSquare));
    EXPECT_EQ(m.walkBounds.center(), (Vec2{0, 0}));

    // Every named point stands on floor the character can walk to from the start, and most of
    // the square is reachable floor (rooms, not a maze of furniture).
    auto grid = buildGridGraph(m);
    const int startRegion = grid->region(grid->nodeAt(m.playerStart));
    ASSERT_GE(startRegion, 0);
    for (const auto& [name, at] : m.points)
        EXPECT_EQ(grid->region(grid->nodeAt(at)), startRegion) << name << " at " << at.x << "," << at.y;
    EXPECT_GT(grid->regionSize(startRegion), grid->walkableCount() * 95 / 100);
    int reachable = 0, samples = 0;
    for (float y = -10.5f; y <= 10.5f; y += 1)
        for (float x = -10.5f; x <= 10.5f; x += 1, ++samples)
            if (grid->region(grid->nodeAt({x, y})) == startRegion) ++reachable;
    EXPECT_GT(reachable, samples * 6 / 10);

    // Furniture stands inside the walls and never on them.
    for (const MapPiece& p : m.furniture) {
        EXPECT_TRUE(m.walkBounds.contains(placed(p, {p.size * -0.5f, p.size * 0.5f}))) << p.name;
        for (const Rect& c : p.colliders)
            for (const Rect& r : m.wallRects) EXPECT_FALSE(overlaps(placed(p, c), r)) << p.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ShippedMap, ::testing::Values("Mapa1", "Mapa2", "Mapa3"));

}  // namespace
}  // namespace lapida
