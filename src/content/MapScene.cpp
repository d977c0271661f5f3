/*
 * Builds a scene's map and frames it with a camera; the camera needs the bounds in the returned
 * MapInfo, so the map comes first.
 */
#include "content/MapScene.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"

namespace lapida::content {

MapInfo buildSceneMap(Engine& engine, const std::string& mapName) {
    try {
        return buildMap(engine, mapFile(mapName));
    } catch (const MapError& e) {
        Log::error(std::string("Map not loaded: ") + e.what());
        return {};
    }
}

GameObject& addOverviewCamera(Engine& engine, const MapInfo& map) {
    GameObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(Vec3{map.bounds.center(), -10});
    auto& c = cam.addComponent<Camera>();
    // The view is twice as wide as it is high.
    const Vec2 size = map.bounds.size();
    // Half the view's height: a 40 x 10 map gives max(5, 10, 1) + 0.25 = 10.25, so width decides.
    c.orthographicSize = std::max({size.y * 0.5f, size.x * 0.25f, 1.0f}) + 0.25f;
    return cam;
}

}  // namespace lapida::content
