#pragma once
// A text label: UTF-8, DejaVu Sans in four styles, optional strike-through, colour with alpha,
// alignment inside the object's rectangle and word wrapping at its width. The font size is in
// canvas units (it scales with the screen and with the object's scale). A new label is white,
// 24 units, centred and wrapping. Labels do not take pointer presses unless raycastTarget is set.
#include <string>

#include "platform/render/Fonts.h"
#include "platform/ui/Graphic.h"

namespace lapida {

class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }
    explicit Text(std::string text, float fontSize = 24)
        : text_(std::move(text)), fontSize_(fontSize) {
        raycastTarget = false;
    }

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    float fontSize() const { return fontSize_; }
    void setFontSize(float s) { fontSize_ = s < 1 ? 1 : s; }
    FontStyle fontStyle() const { return style_; }
    void setFontStyle(FontStyle s) { style_ = s; }
    bool strikethrough() const { return strike_; }
    void setStrikethrough(bool on) { strike_ = on; }
    TextAlign alignment() const { return align_; }
    void setAlignment(TextAlign a) { align_ = a; }
    bool wrap() const { return wrap_; }
    void setWrap(bool on) { wrap_ = on; }

    /// Size the text needs (canvas units), on one line per '\n' (or wrapped at `width` > 0).
    Vec2 preferredSize(float width = 0) const;
    /// The layout key for drawing at `pixelSize` with `wrapPixels` (0 = no wrapping).
    TextLayoutKey layoutKey(int pixelSize, int wrapPixels) const;
    void fillLayoutKey(TextLayoutKey& key, int pixelSize, int wrapPixels) const;

    void draw(Painter& p, const UiRect& canvasRect, const UiXform& xform) override;

  private:
    std::string text_;
    // The key drawn last, updated in place: a long label copies no string per frame.
    TextLayoutKey drawKey_;
    float fontSize_ = 24;
    FontStyle style_ = FontStyle::Normal;
    bool strike_ = false;
    TextAlign align_ = TextAlign::MiddleCenter;
    bool wrap_ = true;
};

}  // namespace lapida
