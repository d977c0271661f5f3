/*
 * Builds the sticks as small trees of UI objects. Both stick builders make the root rectangle, add
 * the joystick component to it, then call addBase, which hangs "Background" and "Handle" below it
 * and gives the component its references to them. The placeholder draws the same two sprites but
 * gets no joystick component.
 */
#include "platform/input/JoystickFactory.h"

#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/ui/Image.h"

namespace lapida::ui {
namespace {

// Both images give up raycastTarget, so touches are left to the stick object itself. The handle is
// half the base's size: a 200 unit base gets a 100 unit handle.
void addBase(GameObject& stick, Joystick& j, Vec2 size, Place place) {
    GameObject& base = makeImage(stick, "Background", place, "stick_base");
    base.getComponent<Image>()->raycastTarget = false;
    GameObject& handle =
        makeImage(base, "Handle", Place::centre({0, 0}, size * 0.5f), "stick_handle");
    handle.getComponent<Image>()->raycastTarget = false;
    j.background = Ref<RectTransform>(base.getComponent<RectTransform>());
    j.handle = Ref<RectTransform>(handle.getComponent<RectTransform>());
}

}  // namespace

GameObject& makeFixedJoystick(GameObject& parent, std::string name, const Place& place) {
    GameObject& o = makeRect(parent, std::move(name), place);
    auto& j = o.addComponent<FixedJoystick>();
    addBase(o, j, place.size, Place::centre({0, 0}, place.size));
    return o;
}

GameObject& makeDynamicJoystick(GameObject& parent, std::string name, const Place& area,
                                float baseSize) {
    GameObject& o = makeRect(parent, std::move(name), area);
    auto& j = o.addComponent<DynamicJoystick>();
    addBase(o, j, {baseSize, baseSize}, Place::at({0, 0}, {0, 0}, {baseSize, baseSize}));
    // addBase sets `background`, so this line must come after it.
    j.background->pivot = {0.5f, 0.5f};
    return o;
}

GameObject& makeJoystickPlaceholder(GameObject& parent, const Place& place, float alpha) {
    GameObject& o = makeImage(parent, "JoystickFalso", place, "stick_base", {1, 1, 1, alpha});
    o.getComponent<Image>()->raycastTarget = false;
    GameObject& h = makeImage(o, "Handle", Place::centre({0, 0}, place.size * 0.5f), "stick_handle",
                              {1, 1, 1, alpha});
    h.getComponent<Image>()->raycastTarget = false;
    return o;
}

}  // namespace lapida::ui
