/*
 * Keeps the enabled cameras in one shared list, from which main() picks, and converts between
 * world and canvas units. Each conversion measures the offset from the camera's position, scales
 * it by canvasUnitsPerWorldUnit() and places it around the reference canvas's centre. The inverse
 * divides by the same factor, so both directions must change together.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"

namespace lapida {

std::vector<Ref<Camera>>& Camera::registry() {
    static std::vector<Ref<Camera>> r;
    return r;
}

void Camera::onEnable() {
    registry().push_back(Ref<Camera>(this));
}

void Camera::onDisable() {
    auto& r = registry();
    // References that have become empty are dropped along with this camera.
    std::erase_if(r, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

Camera* Camera::main() {
    auto& r = registry();
    std::erase_if(r, [](const Ref<Camera>& c) { return !c; });
    for (auto& c : r)
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) return c.get();
    for (auto& c : r)
        if (c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

float Camera::canvasUnitsPerWorldUnit() const {
    // The floor on orthographicSize keeps the scale finite and positive at zero or below.
    return kReferenceHeight / (2 * std::max(1e-4f, orthographicSize));
}

WorldRect Camera::viewRect() const { return viewRectAt(transform().position().xy()); }

WorldRect Camera::viewRectAt(Vec2 c) const {
    // The visible canvas around the reference canvas's centre, in world units.
    const ScreenMetrics& m = Screen::metrics();
    const float k = canvasUnitsPerWorldUnit();
    const Vec2 lo = m.visibleMin(), hi = m.visibleMax();
    const Vec2 mid{kReferenceWidth / 2, kReferenceHeight / 2};
    // Subtracting the canvas centre turns the corners into offsets from c: with k = 100, a corner
    // 500 canvas units right of the centre lies 5 world units from c.
    return {c.x + (lo.x - mid.x) / k, c.y + (lo.y - mid.y) / k, c.x + (hi.x - mid.x) / k,
            c.y + (hi.y - mid.y) / k};
}

Vec2 Camera::worldToCanvas(Vec2 w) const {
    Vec3 p = transform().position();
    float k = canvasUnitsPerWorldUnit();
    return {kReferenceWidth / 2 + (w.x - p.x) * k, kReferenceHeight / 2 + (w.y - p.y) * k};
}

Vec2 Camera::canvasToWorld(Vec2 c) const {
    Vec3 p = transform().position();
    float k = canvasUnitsPerWorldUnit();
    return {p.x + (c.x - kReferenceWidth / 2) / k, p.y + (c.y - kReferenceHeight / 2) / k};
}

}  // namespace lapida
