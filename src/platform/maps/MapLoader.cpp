/*
 * Turns map data into scene objects and a MapInfo summary. The plain data and the pathfinding grid
 * are taken from MapData first; then one build step creates a root object with separate branches
 * for floor, walls and furniture. The grid comes from the map's blocking rectangles, not from the
 * scene's colliders, so a change to how solids are built here must be matched there.
 */
#include "platform/maps/MapLoader.h"

#include "platform/engine/Application.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Layers.h"
#include "platform/render/SpriteRenderer.h"

namespace lapida {

namespace {
constexpr const char* kWallTag = "pared";
constexpr float kWallDepth = 2;  // the 3D boxes span z -1..1; the wall test's ray starts at z = -2

// One solid rectangle (in `o`'s own frame) as a 2D collider and a 3D wall-test box.
void addBlock(GameObject& o, const Rect& r) {
    auto& c2 = o.addComponent<BoxCollider2D>();
    c2.offset = r.center();
    c2.size = r.size();
    auto& c3 = o.addComponent<BoxCollider3D>();
    c3.center = Vec3{r.center(), 0};
    c3.size = Vec3{r.size(), kWallDepth};
    c3.isStatic = true;
}

// Solid furniture is made here too, so it carries the same tag and layer as a wall.
GameObject& wallObject(Engine& engine, const char* name, GameObject* parent) {
    GameObject& o = engine.createObject(name, parent);
    o.setTag(kWallTag);
    o.setLayer(layers::Wall);
    return o;
}
}  // namespace

std::filesystem::path mapFile(const std::string& name) { return Application::assetsDir() / "maps" / (name + ".json"); }

// Loading finishes before building begins, so a MapError leaves no half-built map in the scene.
MapInfo buildMap(Engine& engine, const std::filesystem::path& tiledJson) { return buildMap(engine, loadTiledMap(tiledJson)); }

MapInfo buildMap(Engine& engine, const MapData& map) {
    MapInfo info;
    info.name = map.name;
    info.playerStart = map.playerStart;
    info.points = map.points;
    info.walkBounds = map.walkBounds;
    info.bounds = map.bounds;
    info.blockers = map.blockers();
    info.grid = buildGridGraph(map);

    // The lambda captures locals by reference and fills info.root, so it must run before this
    // function returns.
    engine.build([&] {
        GameObject& root = engine.createObject("Mapa");
        info.root = &root;

        GameObject& floor = engine.createObject("Suelo", &root);
        for (const MapTileRun& run : map.tiles) {
            GameObject& t = engine.createObject(run.sprite, &floor);
            t.transform().setPosition(Vec3{run.rect.center(), 0});
            auto& sr = t.addComponent<SpriteRenderer>(run.sprite, run.sortingOrder);
            sr.setSize(run.rect.size());
            // One object covers a whole run: a 5 by 1 rect repeats the one-unit tile five times.
            sr.setTiled(true);
            sr.setStatic(true);
            sr.setFlipX(run.flipX);
            sr.setFlipY(run.flipY);
        }

        GameObject& walls = engine.createObject("Paredes", &root);
        auto wall = [&](const Rect& r) {
            GameObject& w = wallObject(engine, "Pared", &walls);
            w.transform().setPosition(Vec3{r.center(), 0});
            // The object sits at the rectangle's centre, so the block is made relative to it:
            // (2,1)-(6,3) is placed at (4,2) and becomes (-2,-1)-(2,1).
            addBlock(w, {r.min - r.center(), r.max - r.center()});
        };
        for (const Rect& r : map.wallRects) wall(r);
        for (const Rect& r : map.invisibleWalls) wall(r);

        GameObject& furniture = engine.createObject("Muebles", &root);
        for (const MapPiece& p : map.furniture) {
            const std::string name = p.name.empty() ? p.sprite : p.name;
            GameObject& o = p.solid ? wallObject(engine, name.c_str(), &furniture) : engine.createObject(name, &furniture);
            o.transform().setPosition(Vec3{p.center, 0});
            o.transform().setRotation(p.rotation);
            // A piece without a sprite draws nothing but can still block.
            if (!p.sprite.empty()) {
                auto& sr = o.addComponent<SpriteRenderer>(p.sprite, p.sortingOrder);
                sr.setSize(p.size);
                sr.setStatic(true);
                sr.setFlipX(p.flipX);
                sr.setFlipY(p.flipY);
            }
            // Colliders are already in the piece's own frame, so they are passed on unshifted.
            if (p.solid)
                for (const Rect& r : p.colliders) addBlock(o, r);
        }
    });
    return info;
}

}  // namespace lapida
