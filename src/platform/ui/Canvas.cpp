/*
 * Keeps one list of the enabled canvases, from which rootCanvases() picks and sorts the ones to
 * draw. onEnable() and onDisable() add and remove the entries, and both removal and listing also
 * drop Refs that have become empty.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/render/Screen.h"

namespace lapida {
namespace {
std::vector<Ref<Canvas>>& registry() {
    static std::vector<Ref<Canvas>> r;
    return r;
}
}  // namespace

float Canvas::scaleFactor() {
    return Screen::metrics().scale;
}

bool Canvas::isRoot() const {
    // The walk starts at the parent, so the canvas's own object does not count.
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

void Canvas::onEnable() {
    registry().push_back(Ref<Canvas>(this));
}

void Canvas::onDisable() {
    std::erase_if(registry(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

void Canvas::rootCanvases(std::vector<Canvas*>& out) {
    auto& r = registry();
    // Empty Refs must go first, because the loop below follows each one without a check.
    std::erase_if(r, [](const Ref<Canvas>& c) { return !c; });
    out.clear();
    for (auto& c : r)
        if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c.get());
    // Ids are unique, so the order is total: a plain sort (no scratch buffer) is stable enough.
    std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        // Orders 5, 0, 0 with ids 7, 9, 3 come out as ids 3, 9, 7.
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->gameObject().id() < b->gameObject().id();
    });
}

}  // namespace lapida
