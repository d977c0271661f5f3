#pragma once
// World-space debug shapes, drawn by functions registered with Renderer::addDebugDrawer while the
// F3 overlay is on (the pathfinding grid, colliders...).
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Camera.h"

namespace lapida {

class Painter;

class DebugDraw {
  public:
    DebugDraw(Painter& painter, const Camera& camera);

    void line(Vec2 a, Vec2 b, Color c, float widthPixels = 1.5f);
    void rect(const WorldRect& r, Color c, float widthPixels = 1.5f);
    void fillRect(const WorldRect& r, Color c);
    void circle(Vec2 centre, float radius, Color c, int segments = 24);
    /// A small label at a world position.
    void text(Vec2 at, const std::string& s, Color c = Color::white());

    /// What the camera sees (skip work outside it).
    const WorldRect& view() const { return view_; }
    Vec2 toPixel(Vec2 world) const;

  private:
    Painter& painter_;
    WorldRect view_;
    float k_;
};

}  // namespace lapida
