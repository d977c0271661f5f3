#pragma once
// The root of an interface tree, drawn over the world in screen space. Its rectangle is always the
// whole reference canvas (kReferenceWidth x kReferenceHeight units, Screen.h), scaled to the window
// with letterboxing, so a layout made for the reference resolution fits every screen.
// Canvases draw in increasing sortingOrder (then creation order); a higher one is on top and gets
// pointer presses first. A Canvas under another Canvas is part of that one's tree.
#include <vector>

#include "platform/engine/Component.h"

namespace lapida {

class Canvas : public Component {
  public:
    int sortingOrder = 0;
    /// The root rectangle is the whole screen instead of the reference canvas (same units and
    /// scale, reaching into what would be the bars): for a layer over a world view that fills a
    /// wide or tall screen, so that its corners sit at the real screen edges.
    bool fillScreen = false;

    /// Pixels per canvas unit on the current screen.
    static float scaleFactor();
    /// Enabled root canvases, bottom first.
    static void rootCanvases(std::vector<Canvas*>& out);
    /// No ancestor holds a Canvas.
    bool isRoot() const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace lapida
