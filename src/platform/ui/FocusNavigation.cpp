/*
 * Each update() finds the live scope, drops a focus that can no longer be reached, and reduces
 * keys, d-pad and stick to one direction, a press and a back request, which it then acts on.
 * Controls are gathered afresh for each search, so no list has to be kept in step with changing
 * pages. focus_ and scope_ carry over between frames as Refs that are tested before use. showing_
 * is separate from focus_: a control can hold the focus without being outlined, and draw() needs
 * both.
 */
#include "platform/ui/FocusNavigation.h"

#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"

namespace lapida {

namespace {

constexpr float kStickOn = 0.6f;   // a tilt past this is one step
constexpr float kStickOff = 0.3f;  // and it must come back under this before the next
constexpr Color kOutline{1.0f, 0.84f, 0.30f, 1};

// An inactive object cuts off its whole branch. Parents come before their children, and this order
// settles exact ties in the searches below.
void collect(GameObject& o, std::vector<Selectable*>& out) {
    if (!o.activeInHierarchy()) return;
    for (Selectable* s : o.getComponents<Selectable>()) out.push_back(s);
    for (GameObject* c : o.children()) collect(*c, out);
}

Vec2 centreOf(const Selectable& s) {
    const RectTransform* rt = s.getComponent<RectTransform>();
    return rt ? rt->canvasRect().center() : Vec2{};
}

// The walk does not stop at the first canvas, so the outermost one decides the order, even for a
// scope under a nested canvas. Without any canvas the order is 0.
int orderOf(const Component& c) {
    const Canvas* best = nullptr;
    for (const GameObject* o = &c.gameObject(); o; o = o->parent())
        if (const Canvas* k = o->getComponent<Canvas>()) best = k;
    return best ? best->sortingOrder : 0;
}

}  // namespace

// Says whether a control may hold the focus. Only its centre is tested against the bounds, so one
// that is partly cut off still counts while its centre is visible.
bool FocusNavigator::reachable(const Selectable& s) {
    if (!s.isActiveAndEnabled() || !s.interactable) return false;
    const RectTransform* rt = s.getComponent<RectTransform>();
    if (!rt) return false;
    // On the screen and inside every clipping window above it (pages slid away are not).
    const Vec2 c = rt->canvasRect().center();
    for (const GameObject* o = s.gameObject().parent(); o; o = o->parent()) {
        const RectTransform* up = o->getComponent<RectTransform>();
        if (!up) continue;
        // The topmost canvas has its own bounds, which settle the answer here. The test after the
        // loop serves controls with no such root above them.
        if (up->isCanvasRoot() && !o->parent()) return RectTransform::rootBounds(*o).contains(c);
        if (o->getComponent<RectMask>() && !up->canvasRect().contains(c)) return false;
    }
    return RectTransform::canvasBounds().contains(c);
}

KeyboardNavigation* FocusNavigator::liveScope(Engine& /*engine*/) const {
    // Ties go to the newest, in the scene's own order: objects kept across scenes first, then
    // the scene's, each in creation order.
    const auto later = [](const KeyboardNavigation& a, const KeyboardNavigation& b) {
        const GameObject &x = a.gameObject(), &y = b.gameObject();
        // When just one of the two is persistent, it counts as the older, so x is later exactly
        // when y is the persistent one.
        if (x.persistent() != y.persistent()) return y.persistent();
        return x.id() >= y.id();  // on one object, the later component
    };
    KeyboardNavigation* best = nullptr;
    int bestOrder = std::numeric_limits<int>::min();
    KeyboardNavigation::forEach([&](KeyboardNavigation& k) {
        if (!k.isActiveAndEnabled()) return;
        const int order = orderOf(k);
        // With orders 0, 10 and 10, the later of the two scopes at 10 wins.
        if (!best || order > bestOrder || (order == bestOrder && later(k, *best))) {
            best = &k;
            bestOrder = order;
        }
    });
    return best;
}

Selectable* FocusNavigator::firstIn(KeyboardNavigation& scope) const {
    if (scope.firstSelected && reachable(*scope.firstSelected)) return scope.firstSelected.get();
    std::vector<Selectable*> all;
    collect(scope.gameObject(), all);
    Selectable* best = nullptr;
    // Centres within 1 unit of height count as one row, which absorbs small layout differences: at
    // y 500 and 500.6 the smaller x wins, while at 500 and 502 the higher control wins.
    for (Selectable* s : all) {
        if (!reachable(*s)) continue;
        // Reading order: the highest row first, then the leftmost.
        if (!best || centreOf(*s).y > centreOf(*best).y + 1 ||
            (std::fabs(centreOf(*s).y - centreOf(*best).y) <= 1 &&
             centreOf(*s).x < centreOf(*best).x))
            best = s;
    }
    return best;
}

// Needs a focused control to measure from; update() calls it only after checking that there is
// one. Answers null when nothing suitable lies that way, and the focus then stays put.
Selectable* FocusNavigator::nearest(KeyboardNavigation& scope, Vec2 dir) const {
    std::vector<Selectable*> all;
    collect(scope.gameObject(), all);
    const Vec2 from = centreOf(*focus_);
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : all) {
        if (s == focus_.get() || !reachable(*s)) continue;
        const Vec2 d = centreOf(*s) - from;
        // dir is a unit vector along one axis, so the dot product is the distance ahead and the
        // cross product below is the distance to the side.
        const float along = d.x * dir.x + d.y * dir.y;
        // Also drops controls behind the focus or level with it.
        if (along <= 1) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (across > 2 * along) continue;        // far off to the side is not "that way"
        // Moving right, a control offset by (100, 0) scores 100 and one at (60, 30) scores 60 + 2
        // * 30 = 120, so the first wins although the second is closer. One at (40, 90) was already
        // dropped, since 90 > 80.
        const float score = along + 2 * across;  // straight ahead beats diagonal
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

// The old control loses its highlight before the new one gains it, so two are not lit at once.
// Passing null just removes the focus.
void FocusNavigator::setFocus(Selectable* s) {
    if (focus_.get() == s) return;
    if (focus_) focus_->setFocused(false);
    focus_ = Ref<Selectable>(s);
    if (s) s->setFocused(true);
}

void FocusNavigator::clear() {
    setFocus(nullptr);
    showing_ = false;
}

void FocusNavigator::update(Engine& engine) {
    KeyboardNavigation* scope = liveScope(engine);
    // A new scope gets a focus at once only if the focus is already being shown; otherwise it
    // waits for the first key.
    if (scope != scope_.get()) {
        scope_ = Ref<KeyboardNavigation>(scope);
        setFocus(showing_ && scope ? firstIn(*scope) : nullptr);
    }
    // The control may have been disabled, hidden or slid away since the last frame. The next key
    // then starts again from firstIn().
    if (focus_ && !reachable(*focus_)) setFocus(nullptr);
    if (!scope) return;

    Vec2 dir{};
    // Later sources overwrite earlier ones, so a frame yields one direction at most: keys first,
    // then the d-pad, then the stick.
    for (Key k : Input::keyPresses()) {
        if (k == Key::Up || k == Key::W) dir = {0, 1};
        if (k == Key::Down || k == Key::S) dir = {0, -1};
        if (k == Key::Left || k == Key::A) dir = {-1, 0};
        if (k == Key::Right || k == Key::D) dir = {1, 0};
    }
    if (Input::getPadButtonDown(PadButton::DpadUp)) dir = {0, 1};
    if (Input::getPadButtonDown(PadButton::DpadDown)) dir = {0, -1};
    if (Input::getPadButtonDown(PadButton::DpadLeft)) dir = {-1, 0};
    if (Input::getPadButtonDown(PadButton::DpadRight)) dir = {1, 0};
    const Vec2 stick = Input::virtualStick(StickBinding::Move);
    const float tilt = stick.length();
    // One tilt gives one step: going to 0.7, easing to 0.5 and returning to 0.7 moves the focus
    // once, because stickHeld_ clears only below 0.3.
    if (!stickHeld_ && tilt > kStickOn) {
        stickHeld_ = true;
        // The larger axis wins: a stick at (0.5, -0.6) has a tilt of about 0.78 and gives {0, -1},
        // which is down.
        dir = std::fabs(stick.x) > std::fabs(stick.y) ? Vec2{stick.x > 0 ? 1.0f : -1.0f, 0}
                                                      : Vec2{0, stick.y > 0 ? 1.0f : -1.0f};
    } else if (tilt < kStickOff) {
        stickHeld_ = false;
    }
    const bool press = Input::getKeyDown(Key::Enter) || Input::getPadButtonDown(PadButton::A);
    const bool back = Input::backPressed();
    // Comes after the stick handling, so a stick released during typing is still noticed. It also
    // keeps the back key from reaching onBack.
    if (Input::textInputActive()) return;  // a text field has the keys

    if (dir.x != 0 || dir.y != 0 || press) {
        // Remembers the state before this key: a focus that was set but not shown is only revealed
        // by the first key, not moved or pressed.
        const bool wasShowing = showing_;
        showing_ = true;
        if (!focus_) {
            setFocus(firstIn(*scope));  // the first key only shows where the focus is
            return;
        }
        if (!wasShowing) return;
        if (press) {
            // Goes through the same handler as a pointer click, placed at the control's centre, so
            // controls need no separate code for a key press.
            if (Selectable* s = focus_.get())
                s->onPointerClick(PointerEventData{0, centreOf(*s), centreOf(*s), false});
            return;
        }
        if (auto* slider = dynamic_cast<Slider*>(focus_.get()); slider && dir.x != 0) {
            // A slider from 20 to 80 moves by 6. Up and down skip this branch and still move the
            // focus away.
            slider->setValue(slider->value() + dir.x * (slider->maxValue - slider->minValue) / 10);
            return;
        }
        if (Selectable* next = nearest(*scope, dir)) setFocus(next);
    }
    // Works without a visible focus. A press in the same frame takes precedence, because that
    // branch has already returned.
    if (back && scope->onBack) scope->onBack();
}

void FocusNavigator::draw(Painter& p) const {
    if (!showing_ || !focus_) return;
    const RectTransform* rt = focus_->getComponent<RectTransform>();
    if (!rt) return;
    const PixelRect r = toPixels(rt->canvasRect());
    // The width follows the screen scale but stays at 3 pixels or more: scale 0.5 would give 2.5
    // and is raised to 3, while scale 2 gives 10.
    const float w = std::max(3.0f, Screen::metrics().scale * 5);
    const float g = w;  // a little outside the control
    const Vec2 a{r.x - g, r.y - g}, b{r.x + r.w + g, r.y - g}, c{r.x + r.w + g, r.y + r.h + g},
        d{r.x - g, r.y + r.h + g};
    p.line(a, b, w, kOutline);
    p.line(b, c, w, kOutline);
    p.line(c, d, w, kOutline);
    p.line(d, a, w, kOutline);
}

}  // namespace lapida
