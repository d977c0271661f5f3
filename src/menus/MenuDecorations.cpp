/*
 * Drives two menu animations by elapsed time, so their speed does not depend on the frame rate. A
 * routine swings a font size between two bounds, while an update moves a figure along X and copies
 * the animator's sprite to its image.
 */
#include "menus/MenuDecorations.h"

#include "platform/engine/Engine.h"
#include "platform/render/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace lapida {

void TextMovement::onEnable() {
    text = getComponent<Text>();
    if (!text) return;
    // Captured once, because a later activation may find the label in mid-pulse and would take
    // that size as the base.
    if (initFontSize == -1) initFontSize = text->fontSize();
    text->setFontSize(initFontSize);
    if (type == movementType::changeFontSize) {
        stopAllRoutines();
        startRoutine(ChangeFontSize(velocity, desiredValue));
    }
}

Routine TextMovement::ChangeFontSize(float v, float desired) {
    Ref<Text> t(text);
    const float base = text->fontSize();
    bool growing = true;
    float size = base;
    // The pulse ends after 10000 frames, or sooner if the label is destroyed.
    for (int frame = 0; frame < 10000 && t; ++frame) {
        if (growing) {
            size += v * Time::deltaTime();
            // Clamping absorbs long frames: at v = 10, a size of 29.9 and a 0.05 s frame give
            // 30.4, cut back to a desired 30.
            if (size >= desired) {
                size = desired;
                growing = false;
            }
        } else {
            size -= v * Time::deltaTime();
            if (size <= base) {
                size = base;
                growing = true;
            }
        }
        t->setFontSize(size);
        co_await nextFrame();
    }
}

void AnimationZombies::start() {
    rt = getComponent<RectTransform>();
    anim = getComponent<Animator>();
    image_ = getComponent<Image>();
}

void AnimationZombies::update() {
    if (!rt) return;
    if (rt->anchoredPosition.x >= desiredPosition) {
        rt->anchoredPosition.x = startPosition;
        if (anim && !anim->currentState().empty()) anim->play(anim->currentState());
    } else {
        rt->anchoredPosition.x += speed * Time::deltaTime();
    }
    if (anim && image_) {
        const std::string& s = anim->currentSprite();
        if (!s.empty() && s != image_->sprite()) image_->setSprite(s);
    }
}

}  // namespace lapida
