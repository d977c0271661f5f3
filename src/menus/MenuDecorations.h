#pragma once
// Two decorations of the menu screens: a pulsing label and figures walking across the screen.
#include "platform/engine/Component.h"

namespace lapida {

class Text;
class RectTransform;
class Animator;
class Image;

/// Grows a label's font to `desiredValue` and back to its first size, over and over.
class TextMovement : public Component {
  public:
    enum class movementType { changeFontSize = 0 };
    movementType type = movementType::changeFontSize;
    float velocity = 10;       ///< font units per second
    float desiredValue = 30;   ///< the largest font size
    Text* text = nullptr;
    float initFontSize = -1;   ///< -1: not captured yet

    void onEnable() override;
    Routine ChangeFontSize(float velocity, float desiredValue);
};

/// Walks an interface element from startPosition to desiredPosition on X, then starts over
/// (restarting its walk animation).
class AnimationZombies : public Component {
  public:
    float startPosition = -1000;
    float desiredPosition = 1000;
    float speed = 10;  ///< units per second
    RectTransform* rt = nullptr;
    Animator* anim = nullptr;

    void start() override;
    void update() override;

  private:
    Image* image_ = nullptr;  // shows the animator's frame
};

}  // namespace lapida
