#pragma once
// Something the renderer draws every frame after the world, in order (the user interface at
// order 100, the debug overlay last).
namespace lapida {

class Painter;

class RenderLayer {
  public:
    virtual ~RenderLayer() = default;
    virtual void drawLayer(Painter& painter) = 0;
};

}  // namespace lapida
