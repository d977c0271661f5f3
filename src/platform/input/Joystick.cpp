#include "platform/input/Joystick.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/DynamicJoystick.h"

namespace lapida {

Vec2 Joystick::shape(Vec2 raw, float dz) {
    if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) return {};
    float m = raw.length();
    if (m <= dz || m <= 0) return {};
    if (m <= 1) return raw;
    Vec2 n = raw / m;
    // Rounding can leave a unit vector a hair above 1: bring it back inside.
    while (n.sqrLength() > 1.0f) n = n * 0.99999994f;
    return n;
}

Vec2 Joystick::direction() const {
    if (override_) return shape(*override_, deadZone);
    if (pointer_) return input_;
    if (!isActiveAndEnabled()) return {};
    return shape(Input::virtualStick(binding), deadZone);
}

Vec2 Joystick::radius() const {
    const RectTransform* b = background.get();
    if (!b) b = getComponent<RectTransform>();
    if (!b) return {1, 1};
    UiRect r = b->canvasRect();
    return {std::max(1e-3f, r.w / 2), std::max(1e-3f, r.h / 2)};
}

Vec2 Joystick::baseCentre() const {
    const RectTransform* b = background.get();
    if (!b) b = getComponent<RectTransform>();
    return b ? b->canvasRect().center() : Vec2{};
}

void Joystick::placeHandle(Vec2 dir) {
    RectTransform* h = handle.get();
    RectTransform* b = background.get();
    if (!h || !b) return;
    // The handle is a child of the base: its position is in the base's own units.
    Vec2 r = b->size() * 0.5f;
    h->anchorMin = h->anchorMax = {0.5f, 0.5f};
    h->anchoredPosition = {dir.x * r.x * handleRange, dir.y * r.y * handleRange};
}

void Joystick::handleInput(Vec2 offset, Vec2) {
    input_ = shape(offset, deadZone);
    placeHandle(input_);
}

void Joystick::onPointerDown(const PointerEventData& e) {
    if (pointer_) return;  // another finger already holds it
    pointer_ = e.pointerId;
    pressed(e);
    onDrag(e);
}

void Joystick::onDrag(const PointerEventData& e) {
    if (!pointer_ || *pointer_ != e.pointerId) return;
    Vec2 r = radius();
    Vec2 d = e.position - baseCentre();
    handleInput({d.x / r.x, d.y / r.y}, r);
}

void Joystick::onPointerUp(const PointerEventData& e) {
    if (!pointer_ || *pointer_ != e.pointerId) return;
    pointer_.reset();
    input_ = {};
    placeHandle({});
    released();
}

void Joystick::onDisable() {
    if (!pointer_) return;
    pointer_.reset();
    input_ = {};
    placeHandle({});
    released();
}

void Joystick::lateUpdate() {
    // Without a finger the handle shows what the keys, the pad or the bot are doing.
    if (!pointer_) placeHandle(direction());
}

// ---------------------------------------------------------------- dynamic

void DynamicJoystick::start() {
    placeholder_ = Ref<GameObject>(gameObject().engine().findIncludingInactive("JoystickFalso"));
    // Input comes before starts in a frame: a finger may already hold the stick.
    if (isTouched()) {
        if (GameObject* p = placeholder_.get()) p->setActive(false);
    } else if (RectTransform* b = background.get()) {
        b->gameObject().setActive(false);
    }
}

void DynamicJoystick::pressed(const PointerEventData& e) {
    if (RectTransform* b = background.get()) {
        b->setPivotCanvasPosition(e.position);
        b->gameObject().setActive(true);
    }
    if (GameObject* p = placeholder_.get()) p->setActive(false);
}

void DynamicJoystick::released() {
    if (RectTransform* b = background.get()) b->gameObject().setActive(false);
    if (GameObject* p = placeholder_.get()) p->setActive(true);
}

void DynamicJoystick::handleInput(Vec2 offset, Vec2 radiusCanvas) {
    float m = offset.length();
    if (m > moveThreshold && m > 0) {
        // Drag the base along so the finger stays moveThreshold radii from its centre.
        Vec2 n = offset / m;
        Vec2 d{n.x * (m - moveThreshold) * radiusCanvas.x,
               n.y * (m - moveThreshold) * radiusCanvas.y};
        if (RectTransform* b = background.get()) b->moveByCanvas(d);
    }
    Joystick::handleInput(offset, radiusCanvas);
}

}  // namespace lapida
