/*
 * Runs the panel slides, tab marker moves and label fades as coroutines that interpolate a value
 * over several frames. Each public call starts a routine, which reads its start value once and
 * then writes a blend of start and target every frame until the move is over. Only panel slides
 * share state: the scrolling flag and the recorded handles let a new slide stop the one before, so
 * a panel move started without beginSlide() would not replace a running one.
 */
#include "menus/SlidingPages.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace lapida {

float SlidingPages::axisValue(const RectTransform& rt, SlideAxis axis) {
    return axis == SlideAxis::X ? rt.anchoredPosition.x : rt.anchoredPosition.y;
}

void SlidingPages::setAxisValue(RectTransform& rt, SlideAxis axis, float v) {
    (axis == SlideAxis::X ? rt.anchoredPosition.x : rt.anchoredPosition.y) = v;
}

void SlidingPages::beginSlide(float desiredPos) {
    if (scrolling)
        for (const RoutineHandle& h : slideRoutines) h.stop();
    slideRoutines.push_back(startRoutine(scrollToPanel(desiredPos)));
}

void SlidingPages::moveButton(RectTransform* button, float desiredPos) {
    if (button) startRoutine(moveButtonRoutine(button, desiredPos));
}

void SlidingPages::changeOpacity(Text* text, float desiredAlpha) {
    if (text) startRoutine(changeOpacityRoutine(text, desiredAlpha));
}

Routine SlidingPages::scrollToPanel(float desiredPos) {
    if (!panel) co_return;
    scrolling = true;
    // The Ref is tested after each wait because the panel may be destroyed between two frames.
    Ref<RectTransform> p(panel);
    const float start = axisValue(*panel, panelAxis);
    float t = 0;
    while (t < 1) {
        if (!p) co_return;
        setAxisValue(*p, panelAxis, start + (desiredPos - start) * t);
        // At 60 frames a second t grows by 3/60 = 0.05, so a slide takes about 20 frames.
        t += Time::deltaTime() * ScrollSpeeds::scrollVelocity;
        co_await nextFrame();
    }
    if (p) setAxisValue(*p, panelAxis, desiredPos);
    scrolling = false;
}

Routine SlidingPages::moveButtonRoutine(RectTransform* button, float desiredPos) {
    Ref<RectTransform> b(button);
    const float start = axisValue(*button, buttonAxis);
    float t = 0;
    while (t < 1) {
        if (!b) co_return;
        setAxisValue(*b, buttonAxis, start + (desiredPos - start) * t);
        t += Time::deltaTime() * ScrollSpeeds::buttonScrollVelocity;
        co_await nextFrame();
    }
    if (b) setAxisValue(*b, buttonAxis, desiredPos);
}

Routine SlidingPages::changeOpacityRoutine(Text* text, float desiredAlpha) {
    Ref<Text> l(text);
    // Colours are kept in 8 bits a channel, as the labels' colours are authored.
    auto quantise = [](float a) { return std::round(std::clamp(a, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    const float start = text->color().a;
    float t = 0;
    while (t < 1) {
        if (!l) co_return;
        // Halfway through a fade from 0 to 1 the alpha is 127.5 steps, rounded to 128 and stored
        // as 128/255, about 0.502.
        l->setAlpha(quantise(start + (desiredAlpha - start) * t));
        t += Time::deltaTime() * ScrollSpeeds::changeOpacityTextVelocity;
        co_await nextFrame();
    }
    if (l) l->setAlpha(quantise(desiredAlpha));
}

}  // namespace lapida
