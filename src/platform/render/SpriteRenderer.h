#pragma once
// A sprite drawn at its object's world position, rotation and scale.
//
// Size: {0, 0} draws the sprite at its natural size (image pixels / pixels per unit); otherwise
// it is stretched to `size` world units, or, when tiled, repeated at natural size to fill `size`
// (floors and walls). The object's scale multiplies either. Draw order: lower sortingOrder first;
// equal orders draw the object with the larger z first (further from the camera), then in
// creation order.
//
// Static: a promise that the sprite never moves, turns or changes while enabled (the map). The
// software renderer keeps the static sprites that draw under everything else in a cached
// picture instead of drawing them every frame.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace lapida {

class SpriteRenderer : public Component {
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(std::string sprite, int sortingOrder = 0)
        : sprite_(std::move(sprite)), order_(sortingOrder) {}

    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string_view name);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void setFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void setFlipY(bool f) { flipY_ = f; }
    int sortingOrder() const { return order_; }
    void setSortingOrder(int o) { order_ = o; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    bool tiled() const { return tiled_; }
    void setTiled(bool t) { tiled_ = t; }
    bool isStatic() const { return static_; }
    void setStatic(bool s) { static_ = s; }

    void onEnable() override;
    void onDisable() override;

    /// Every enabled renderer (dead entries pruned) into `out`, which is cleared first; used by
    /// the world drawing.
    static void enabledRenderers(std::vector<SpriteRenderer*>& out);

    // The renderer's per-sprite cache of the atlas lookup.
    int cachedIndex = -1;
    int cachedGeneration = -1;

  private:
    std::string sprite_;
    Color color_ = Color::white();
    bool flipX_ = false, flipY_ = false, tiled_ = false, static_ = false;
    int order_ = 0;
    Vec2 size_{0, 0};
};

}  // namespace lapida
