#pragma once
// The game's typeface (DejaVu Sans from the system's fonts-dejavu-core package) in four styles,
// opened on demand per pixel size, with UTF-8 measuring and line breaking. Needs no window.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace lapida {

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

/// Where a text block sits inside its rectangle.
enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// 0 left, 1 centre, 2 right.
inline int horizontalPart(TextAlign a) {
    return static_cast<int>(a) % 3;
}
/// 0 top, 1 middle, 2 bottom.
inline int verticalPart(TextAlign a) {
    return static_cast<int>(a) / 3;
}

/// A text as it will be drawn: everything that changes its pixels except colour.
struct TextLayoutKey {
    std::string text;
    FontStyle style = FontStyle::Normal;
    int pixelSize = 24;
    bool strikethrough = false;
    int wrapWidth = 0;  ///< pixels; 0 = break only at '\n'
    int hAlign = 0;     ///< line alignment inside the block: 0 left, 1 centre, 2 right
    bool operator==(const TextLayoutKey&) const = default;
};

class Fonts {
  public:
    static Fonts& shared();
    ~Fonts();

    /// The font for a style and pixel size (at least 1), or nullptr when the font file is missing
    /// (logged once).
    TTF_Font* font(FontStyle style, int pixelSize);
    /// Lines after breaking at '\n' and, with wrapWidth > 0, between words (a word longer than
    /// the width is split between characters).
    std::vector<std::string> breakLines(std::string_view text, FontStyle style, int pixelSize,
                                        int wrapWidth);
    /// Size in pixels of the block of lines (widest line x lines * line height).
    Vec2 measure(const TextLayoutKey& key);
    int lineHeight(FontStyle style, int pixelSize);
    /// The folder the font files are read from.
    static std::string fontDir();

  private:
    Fonts() = default;
    struct Open {
        FontStyle style;
        int size;
        TTF_Font* font;
        unsigned long long lastUse;
    };
    std::vector<Open> open_;
    unsigned long long clock_ = 0;
    bool ttfReady_ = false;
    bool ttfFailed_ = false;
    bool warnedMissing_[4] = {false, false, false, false};
};

}  // namespace lapida
