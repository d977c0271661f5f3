#pragma once
// The orthographic camera: it looks down on the world from its object's position, showing
// 2 * orthographicSize world units over the reference canvas's height and twice that over its
// width (the reference canvas is 2:1). The world fills the whole screen: a wider or taller screen
// shows more of it around that, never bars. Rotation of the camera object is not applied.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace lapida {

/// A world-space rectangle.
struct WorldRect {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool overlaps(const WorldRect& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

class Camera : public Component {
  public:
    float orthographicSize = 5;  ///< half the visible height, world units
    Color backgroundColor{0.06f, 0.06f, 0.08f, 1};

    /// The camera tagged "MainCamera", else the first enabled camera; nullptr when none.
    static Camera* main();

    /// What the camera sees on the current screen, in world units.
    WorldRect viewRect() const;
    /// What it would see from `centre` on the current screen.
    WorldRect viewRectAt(Vec2 centre) const;
    /// World position to canvas units (Screen.h) and back.
    Vec2 worldToCanvas(Vec2 world) const;
    Vec2 canvasToWorld(Vec2 canvas) const;
    /// Canvas units per world unit.
    float canvasUnitsPerWorldUnit() const;

    void onEnable() override;
    void onDisable() override;

  private:
    static std::vector<Ref<Camera>>& registry();
};

}  // namespace lapida
