/*
 * Flattens the active canvas trees into a list of nodes in drawing order, then uses that list for
 * hit tests, layout and painting. Drawing walks it forwards and raycast walks it backwards, so
 * what is painted last is hit first. Layout groups move rectangles, so a list collected before
 * layoutNow is out of date and is collected again afterwards. A press is remembered per pointer
 * id, and later moves and the release go to the control that took it. Pressed and hovered controls
 * are held as a Ref beside a raw handler pointer, and the Ref is checked before the handler is
 * used.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/render/Painter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"

namespace lapida {
namespace {
UiSystem* gUi = nullptr;
}

// Input and rendering are both optional, but a service has to exist already to be hooked up here.
// The sink captures this, so the destructor must take it out again.
UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    gUi = this;
    if (InputSystem* in = InputSystem::current())
        in->setPointerSink([this](const PointerEvent& e) { return handlePointer(e); });
    if (Renderer* r = Renderer::current()) r->addLayer(this, 100);
}

UiSystem::~UiSystem() {
    if (InputSystem* in = InputSystem::current()) in->setPointerSink(nullptr);
    if (Renderer* r = Renderer::current()) r->removeLayer(this);
    // A newer instance may have replaced this one, and its registration must survive.
    if (gUi == this) gUi = nullptr;
}

UiSystem* UiSystem::current() {
    return gUi;
}

void UiSystem::frameStart() {
    // A focused field that went away must not keep the keyboard.
    if (Input::textInputActive() && !InputField::focusedField()) Input::setTextInputActive(false);
    focus_.update(engine_);
}

// Drops the references into the outgoing scene without sending exit or release callbacks. A finger
// still down finds no entry in pointers_ afterwards, so its later moves and release are ignored.
void UiSystem::sceneUnloading() {
    focus_.setFocus(nullptr);
    pointers_.clear();
    hover_.reset();
    hoverHandler_ = nullptr;
}

// Walks depth first and adds a parent before its children, so children paint over it and later
// siblings over earlier ones. An inactive object removes its whole subtree. An object without a
// RectTransform passes its parent's rectangle on unchanged.
void UiSystem::visit(GameObject* o, const UiRect& parentRect, const UiXform& parentXform,
                     const UiRect& clip, bool clipped, int depth, std::vector<Node>& out) {
    if (!o->activeInHierarchy()) return;
    UiRect rect = parentRect;
    UiXform x = parentXform;
    if (auto* rt = o->getComponent<RectTransform>()) {
        if (rt->isCanvasRoot()) {
            rect = RectTransform::rootBounds(*o);
            x = UiXform{};
        } else {
            rect = RectTransform::layout(parentRect, rt->anchorMin, rt->anchorMax, rt->pivot,
                                         rt->anchoredPosition, rt->sizeDelta);
            Vec3 s = o->transform().localScale();
            // Scaling happens about the pivot and goes into the transform only; rect itself stays
            // unscaled. Children are therefore laid out in unscaled units and get the accumulated
            // scale through x. A rectangle at x 100, 200 wide, with pivot 0.5, scales about x 200.
            x = parentXform.scaledAbout(
                {rect.x + rect.w * rt->pivot.x, rect.y + rect.h * rt->pivot.y}, {s.x, s.y});
        }
    }
    // The node carries the clip of its ancestors, so a mask does not clip its own object, only
    // what lies below it.
    out.push_back({o, x.apply(rect), x, clip, clipped, depth});
    UiRect childClip = clip;
    bool childClipped = clipped;
    if (auto* m = o->getComponent<RectMask>(); m && m->isActiveAndEnabled()) {
        // Nested masks narrow each other: one spanning 0 to 100 around one spanning 60 to 160
        // leaves 60 to 100 visible.
        childClip = clipped ? clip.intersect(x.apply(rect)) : x.apply(rect);
        childClipped = true;
    }
    for (GameObject* c : o->children()) visit(c, rect, x, childClip, childClipped, depth + 1, out);
}

void UiSystem::collect(std::vector<Node>& out) {
    out.clear();
    Canvas::rootCanvases(roots_);
    for (Canvas* c : roots_)
        visit(&c->gameObject(), RectTransform::rootBounds(c->gameObject()), UiXform{},
              RectTransform::rootBounds(c->gameObject()), false, 0, out);
}

// The collected nodes serve only to find the groups and their depth. They go into their own
// buffer, so nodes_ is left alone, and callers that need the new rectangles collect again.
void UiSystem::layoutNow() {
    std::vector<Node>& nodes = layoutNodes_;
    collect(nodes);
    // Deepest first: a group's own size (fitContent) is known before its parent places it.
    // Equal depths keep their tree order (the sequence number), without a stable sort's buffer.
    std::vector<Group>& groups = groups_;
    groups.clear();
    for (const Node& n : nodes)
        n.object->forEachComponent<LayoutGroup>([&](LayoutGroup* g) {
            if (g->isActiveAndEnabled())
                groups.push_back({n.depth, static_cast<int>(groups.size()), g});
            return true;
        });
    // Groups at depths 1, 3, 3 with sequence 0, 1, 2 run in the order 1, 2, 0.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.seq < b.seq;
    });
    for (const Group& g : groups) g.group->layout();
}

// One enabled component is enough: a graphic that accepts raycasts, or a handler that asks to be
// hit over its whole rectangle.
bool UiSystem::isTarget(GameObject* o) {
    for (auto& c : o->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget) return true;
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->catchesPointerOverRect())
            return true;
    }
    return false;
}

// The nearest enabled handler on the object or its ancestors wins, which lets a label or icon
// stand in for its control. The search includes the root canvas and stops there. Both pointers
// describe the same component: one can be kept in a Ref, the other receives the calls.
std::pair<Component*, PointerHandler*> UiSystem::handlerFor(GameObject* o) {
    for (GameObject* p = o; p; p = p->parent()) {
        for (auto& c : p->components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled())
                return {c.get(), h};
        if (auto* cv = p->getComponent<Canvas>(); cv && cv->isRoot()) break;
    }
    return {nullptr, nullptr};
}

// Collects fresh nodes but does not run the layout groups. A target without a handler still ends
// the search and hides whatever lies beneath it.
UiSystem::Hit UiSystem::raycast(Vec2 p) {
    collect(nodes_);
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (it->clipped && !it->clip.contains(p)) continue;
        if (!it->rect.contains(p) || !isTarget(it->object)) continue;
        auto [comp, handler] = handlerFor(it->object);
        return {it->object, comp, handler};
    }
    return {};
}

bool UiSystem::handlePointer(const PointerEvent& e) {
    PointerEventData data{e.pointerId, e.position, e.position, e.isMouse};
    switch (e.phase) {
        case PointerPhase::Down: {
            focus_.clear();  // a touch or a click hands the menus back to the pointer
            // Objects may have changed since the last drawing, so the groups run before the press
            // is tested.
            layoutNow();
            Hit hit = raycast(e.position);
            // Pressing anything but the focused field ends its editing, and so does pressing empty
            // space, where handlerComponent is null.
            if (InputField* f = InputField::focusedField(); f && hit.handlerComponent != f)
                f->deactivate();
            Pointer st;
            if (hit.handler) {
                st.component = Ref<Component>(hit.handlerComponent);
                st.handler = hit.handler;
                st.pressPosition = e.position;
                // Stored before the callback, so if onPointerDown leads to pointers_ being
                // cleared, the entry is not put back afterwards.
                pointers_[e.pointerId] = st;
                hit.handler->onPointerDown(data);
            } else {
                pointers_.erase(e.pointerId);
            }
            // A plain image without a handler takes the press too, so panels shield the world
            // behind them.
            return hit.object != nullptr;
        }
        case PointerPhase::Move: {
            auto it = pointers_.find(e.pointerId);
            // Drags go to the control that took the press, even when the pointer has left its
            // rectangle. They stop once that component is gone.
            if (it == pointers_.end() || !it->second.component) return false;
            data.pressPosition = it->second.pressPosition;
            it->second.handler->onDrag(data);
            return true;
        }
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            auto it = pointers_.find(e.pointerId);
            if (it == pointers_.end()) return false;
            // Copied and erased before any callback, so the release can't be handled twice and
            // changes to pointers_ during the callback do no harm here.
            Pointer st = it->second;
            pointers_.erase(it);
            if (!st.component) return false;
            data.pressPosition = st.pressPosition;
            st.handler->onPointerUp(data);
            // The component is tested again because onPointerUp may have destroyed it. A cancelled
            // press gets the release but no click.
            if (e.phase == PointerPhase::Up && st.component) {
                Hit hit = raycast(e.position);
                // Comparing handlers rather than objects lets a press on a button's label and a
                // release on its edge count as a click.
                if (hit.handlerComponent == st.component.get()) st.handler->onPointerClick(data);
            }
            return true;
        }
        case PointerPhase::Hover: {
            Hit hit = raycast(e.position);
            Component* now = hit.handlerComponent;
            if (now == hover_.get()) return false;
            // The old control hears its exit before the new one hears its enter. If the old one is
            // already destroyed, the exit is skipped.
            if (Component* old = hover_.get(); old && hoverHandler_) hoverHandler_->onPointerExit();
            hover_ = Ref<Component>(now);
            hoverHandler_ = hit.handler;
            if (now && hoverHandler_) hoverHandler_->onPointerEnter();
            return false;
        }
    }
    return false;
}

void UiSystem::drawLayer(Painter& p) {
    layoutNow();
    collect(nodes_);
    // Fill-screen canvases reach past the reference canvas; others stay inside it by layout.
    const PixelRect full{0, 0, static_cast<float>(p.screen().outputWidth),
                         static_cast<float>(p.screen().outputHeight)};
    bool clipOn = false;
    UiRect current;
    for (const Node& n : nodes_) {
        // The clip is sent only when it differs from the one in force, so neighbours under the
        // same mask share a single setClip call.
        if (n.clipped != clipOn ||
            (n.clipped && (current.x != n.clip.x || current.y != n.clip.y ||
                           current.w != n.clip.w || current.h != n.clip.h))) {
            if (n.clipped) {
                PixelRect c = toPixels(n.clip);
                float x0 = std::max(c.x, full.x), y0 = std::max(c.y, full.y);
                float x1 = std::min(c.x + c.w, full.x + full.w),
                      y1 = std::min(c.y + c.h, full.y + full.h);
                // Limits the mask to the output: one from -50 to 150 becomes 0 to 150. A mask
                // wholly outside gets zero size instead of a negative one.
                PixelRect both{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                p.setClip(&both);
            } else {
                p.setClip(&full);
            }
            clipOn = n.clipped;
            current = n.clip;
        }
        for (auto& c : n.object->components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && c->isActiveAndEnabled())
                g->draw(p, n.rect, n.xform);
    }
    // A mask on the last node must not cut off the focus drawing that follows.
    if (clipOn) p.setClip(&full);
    focus_.draw(p);
}

}  // namespace lapida
