#pragma once
// Pages side by side on one long panel, reached by sliding the panel rather than loading scenes.
// Every sliding menu (the main menu's five pages, the shop's home, the leaderboards' two maps, the
// equipment's seven branches) derives from SlidingPages and so moves the same way:
//
//   timed move   the value goes start + (target - start) * t, t growing by frame time x speed
//                each frame from 0; on the step after t passes 1 it lands exactly on the target
//   panel slide  beginSlide(): a slide started while another runs stops it where it is and
//                slides on from there (every slide launched is kept in slideRoutines)
//   button move  moveButton(): a tab's marker move, never stopped; the last to end wins
//   text fade    changeOpacity(): the same for a label's alpha (in 8-bit steps)
#include <vector>

#include "platform/engine/Component.h"

namespace lapida {

class RectTransform;
class Text;

/// The speeds every sliding menu shares (fraction of the move per second).
struct ScrollSpeeds {
    static constexpr float scrollVelocity = 3;             ///< a panel slide lasts about 1/3 s
    static constexpr float buttonScrollVelocity = 5;       ///< a tab marker move about 0.2 s
    static constexpr float changeOpacityTextVelocity = 5;  ///< a text fade about 0.2 s
};

enum class SlideAxis { X, Y };

class SlidingPages : public Component {
  public:
    /// The panel that carries the pages.
    RectTransform* panel = nullptr;
    /// True while a panel slide of this menu runs (and after one was stopped half-way, until the
    /// next one ends).
    bool scrolling = false;
    /// Every panel slide launched; never emptied.
    std::vector<RoutineHandle> slideRoutines;
    /// The tab buttons, indexed like the pages.
    std::vector<RectTransform*> buttons;

    /// The axis the panel slides on, and the one tab markers move on.
    SlideAxis panelAxis = SlideAxis::Y;
    SlideAxis buttonAxis = SlideAxis::X;

    /// Stops a running slide (if any) and slides the panel to `desiredPos`.
    void beginSlide(float desiredPos);
    /// Moves a tab button to `desiredPos` on the button axis (not recorded, never stopped).
    void moveButton(RectTransform* button, float desiredPos);
    /// Fades a label to `desiredAlpha` (not recorded, never stopped).
    void changeOpacity(Text* text, float desiredAlpha);

    /// The frame routines themselves.
    Routine scrollToPanel(float desiredPos);
    Routine moveButtonRoutine(RectTransform* button, float desiredPos);
    Routine changeOpacityRoutine(Text* text, float desiredAlpha);

    /// A coordinate of a rectangle's anchored position.
    static float axisValue(const RectTransform& rt, SlideAxis axis);
    static void setAxisValue(RectTransform& rt, SlideAxis axis, float v);
};

}  // namespace lapida
