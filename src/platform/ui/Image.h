#pragma once
// A sprite (or, with no sprite, a plain colour) stretched over the object's rectangle. Sprites
// with a nine-slice border (panels, buttons) keep their corners when Sliced.
#include <string>

#include "platform/ui/Graphic.h"

namespace lapida {

enum class ImageType { Simple, Sliced };

class Image : public Graphic {
  public:
    Image() = default;
    explicit Image(std::string sprite, Color c = Color::white()) : sprite_(std::move(sprite)) {
        color_ = c;
    }

    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string s) { sprite_ = std::move(s); }
    ImageType type = ImageType::Sliced;  ///< Sliced draws Simple for sprites without a border
    float sliceScale = 1;                ///< border size multiplier for Sliced
    bool preserveAspect = false;         ///< fit the sprite's shape inside the rectangle

    /// Shown instead of `sprite` while a control asks for it (pressed state); "" = none.
    void setSpriteOverride(std::string s) { override_ = std::move(s); }

    void draw(Painter& p, const UiRect& canvasRect, const UiXform& xform) override;

  private:
    std::string sprite_;
    std::string override_;
};

}  // namespace lapida
