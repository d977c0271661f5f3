/*
 * Turns SDL events and injected input into one input state that game code reads during a frame.
 * frameStart() clears what lasted a single frame, polls SDL into the pending queue, then applies
 * that queue in order. Pointer events also go to the sink, whose answer to a press is stored as
 * the touch's overUi. The static Input functions read the system that gInput points at and give
 * empty answers when there is none. Injected events wait in the same queue as device events, so
 * they show up at the next frameStart().
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/render/Screen.h"

namespace lapida {
namespace {

// The system made last, not owned: its constructor sets this and its destructor clears it.
InputSystem* gInput = nullptr;
// These empty values let the functions that return references work without a system.
const std::vector<Touch> kNoTouches;
const std::vector<Key> kNoKeys;
const std::string kNoText;

constexpr std::size_t idx(Key k) {
    return static_cast<std::size_t>(k);
}

// Scancodes name physical positions, so the WASD block stays in the same place on other keyboard
// layouts.
Key keyFromScancode(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_W:
            return Key::W;
        case SDL_SCANCODE_A:
            return Key::A;
        case SDL_SCANCODE_S:
            return Key::S;
        case SDL_SCANCODE_D:
            return Key::D;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        // The back key of a phone acts as Escape, and so takes the same route to backPressed().
        case SDL_SCANCODE_AC_BACK:
            return Key::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_F1:
            return Key::F1;
        case SDL_SCANCODE_F3:
            return Key::F3;
        case SDL_SCANCODE_F11:
            return Key::F11;
        case SDL_SCANCODE_F12:
            return Key::F12;
        default:
            return Key::Unknown;
    }
}

// Only shortens: (0.3, 0.4) stays as it is, (1, 1) becomes about (0.71, 0.71).
Vec2 capLength(Vec2 v) {
    float l = v.length();
    return l > 1 ? v / l : v;
}

// Gamepad sticks rest a little off centre: a radial dead zone, rescaled so full tilt stays 1.
Vec2 padAxes(SDL_GameController* c, SDL_GameControllerAxis ax, SDL_GameControllerAxis ay) {
    constexpr float kDead = 0.2f;
    // SDL's stick y grows downward while the game's up is positive, hence the minus on the second
    // axis.
    Vec2 v{SDL_GameControllerGetAxis(c, ax) / 32767.0f,
           -SDL_GameControllerGetAxis(c, ay) / 32767.0f};
    float l = v.length();
    if (l < kDead) return {};
    // Measures from the edge of the dead zone, so the output grows from 0 instead of jumping to
    // 0.2: a tilt of 0.6 gives 0.5. The cap is for corners, where the raw length can exceed 1.
    float k = std::min(1.0f, (l - kDead) / (1 - kDead));
    return v / l * k;
}

}  // namespace

// ---------------------------------------------------------------- facade

int Input::touchCount() {
    if (!gInput) return 0;
    int n = static_cast<int>(gInput->touches_.size()) + gInput->extraTouches_;
    // A held dash counts as one more finger and makes the total at least two: 0 and 1 both become
    // 2, while 2 becomes 3.
    if (dashHeld()) n = std::max(n + 1, 2);
    return n;
}

// Touches that ended or were cancelled this frame are still listed, so check the phase; they leave
// at the next frameStart().
const std::vector<Touch>& Input::touches() {
    return gInput ? gInput->touches_ : kNoTouches;
}

// The pointer leads into the touch list and goes stale when that list changes, so look the touch
// up again each frame.
const Touch* Input::touchById(int fingerId) {
    if (!gInput) return nullptr;
    for (const Touch& t : gInput->touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool Input::backPressed() {
    return gInput && gInput->back_;
}
bool Input::getKey(Key k) {
    return gInput && gInput->held_[idx(k)];
}
// A key pressed and released between two frames is both down and up in the same frame, though
// getKey() reads false.
bool Input::getKeyDown(Key k) {
    return gInput && gInput->downNow_[idx(k)];
}
bool Input::getKeyUp(Key k) {
    return gInput && gInput->upNow_[idx(k)];
}
// Includes the keyboard's auto-repeats, which getKeyDown() leaves out.
const std::vector<Key>& Input::keyPresses() {
    return gInput ? gInput->presses_ : kNoKeys;
}
const std::string& Input::typedText() {
    return gInput ? gInput->typed_ : kNoText;
}

Vec2 Input::virtualStick(StickBinding b) {
    if (!gInput || b == StickBinding::None) return {};
    const InputSystem& s = *gInput;
    Vec2 keys;
    // While text is being typed the keys belong to the text field; the gamepad still moves the
    // stick.
    if (!s.textInput_) {
        // Opposite keys cancel out, as each axis is one key minus the other.
        auto h = [&](Key k) { return s.held_[idx(k)] ? 1.0f : 0.0f; };
        keys = b == StickBinding::Move
                   ? Vec2{h(Key::D) - h(Key::A), h(Key::W) - h(Key::S)}
                   : Vec2{h(Key::Right) - h(Key::Left), h(Key::Up) - h(Key::Down)};
        // Keeps a diagonal as long as a straight push: W and D give about (0.71, 0.71), not (1,
        // 1).
        keys = keys.normalized();
    }
    Vec2 pad = b == StickBinding::Move ? s.padLeft_ : s.padRight_;
    // Keys and stick pushed the same way could add up to 2, so the sum is cut back to 1.
    return capLength(keys + pad);
}

bool Input::dashHeld() {
    if (!gInput) return false;
    // Space is a character while typing, so then only the gamepad can dash.
    return (gInput->held_[idx(Key::Space)] && !gInput->textInput_) || gInput->padDash_;
}

Vec2 Input::mousePosition() {
    return gInput ? gInput->mouse_ : Vec2{};
}

void Input::setExtraTouches(int n) {
    if (gInput) gInput->extraTouches_ = std::max(0, n);
}
int Input::extraTouches() {
    return gInput ? gInput->extraTouches_ : 0;
}

void Input::setTextInputActive(bool on) {
    // Leaves early when nothing changes, so SDL is told only of real switches.
    if (!gInput || gInput->textInput_ == on) return;
    gInput->textInput_ = on;
    // Without SDL the flag still switches, so injected text is accepted.
    if (gInput->sdlReady_) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}
bool Input::textInputActive() {
    return gInput && gInput->textInput_;
}
// Clears the press for the rest of the frame, so code that runs later does not act on the same one
// again.
void Input::consumeBack() {
    if (gInput) gInput->back_ = false;
}

// The position is in canvas coordinates, as device positions are after pollSdl() converts them.
// The event is not marked as a mouse, so mousePosition() does not follow it.
void Input::injectPointerDown(int id, Vec2 p) {
    if (gInput)
        gInput->pending_.emplace_back(InputSystem::Pending::Kind::Pointer,
                                      PointerEvent{id, PointerPhase::Down, p, false});
}
void Input::injectPointerMove(int id, Vec2 p) {
    if (gInput)
        gInput->pending_.emplace_back(InputSystem::Pending::Kind::Pointer,
                                      PointerEvent{id, PointerPhase::Move, p, false});
}
void Input::injectPointerUp(int id, Vec2 p) {
    if (gInput)
        gInput->pending_.emplace_back(InputSystem::Pending::Kind::Pointer,
                                      PointerEvent{id, PointerPhase::Up, p, false});
}
void Input::injectKey(Key k, bool down) {
    if (!gInput) return;
    InputSystem::Pending p(InputSystem::Pending::Kind::Key);
    p.key = k;
    p.down = down;
    gInput->pending_.push_back(std::move(p));
}
void Input::injectText(std::string utf8) {
    if (!gInput) return;
    InputSystem::Pending p(InputSystem::Pending::Kind::Text);
    p.text = std::move(utf8);
    gInput->pending_.push_back(std::move(p));
}
bool Input::getPadButton(PadButton b) {
    return gInput && gInput->padHeld_[static_cast<std::size_t>(b)];
}

bool Input::getPadButtonDown(PadButton b) {
    return gInput && gInput->padDown_[static_cast<std::size_t>(b)];
}

void Input::injectPadButton(PadButton b, bool down) {
    if (!gInput) return;
    InputSystem::Pending p(InputSystem::Pending::Kind::PadButton);
    p.padButton = b;
    p.down = down;
    gInput->pending_.push_back(std::move(p));
}

void InputSystem::setPadButton(PadButton b, bool down) {
    const auto i = static_cast<std::size_t>(b);
    // Only the change from released to held counts as a press. pollSdl() reports the held state
    // every frame, so without this test a button kept down would press again each frame.
    if (down && !padHeld_[i]) padDown_[i] = true;
    padHeld_[i] = down;
}

// The values hold until another Pad event replaces them. With a gamepad connected, pollSdl()
// queues its own reading behind this one, and the later one wins.
void Input::injectGamepad(Vec2 left, Vec2 right, bool dash) {
    if (!gInput) return;
    InputSystem::Pending p(InputSystem::Pending::Kind::Pad);
    p.padLeft = capLength(left);
    p.padRight = capLength(right);
    p.padDash = dash;
    gInput->pending_.push_back(std::move(p));
}

// ---------------------------------------------------------------- system

InputSystem::InputSystem(Engine& engine) : InputSystem(engine, Options{}) {}

InputSystem::InputSystem(Engine& engine, Options options) : engine_(engine), options_(options) {
    gInput = this;
    if (options_.readDevices) {
        if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            Log::warning(std::string("Input: no SDL events (") + SDL_GetError() +
                         "); only injected input works");
        } else {
            sdlReady_ = true;
            // Typing only reaches a focused text field; otherwise WASD would also type.
            SDL_StopTextInput();
        }
    }
}

// The gamepads are closed before the subsystem that opened them is shut down.
InputSystem::~InputSystem() {
    for (void* p : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
    pads_.clear();
    if (sdlReady_) SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    // A newer system may have taken the pointer over; then it must stay.
    if (gInput == this) gInput = nullptr;
}

InputSystem* InputSystem::current() {
    return gInput;
}

void InputSystem::frameStart() {
    // An ended touch has by now been visible for a whole frame, so its end could be read once.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        // A finger without an event this frame stays Stationary; applyPointer() changes that when
        // it moves.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // These must be cleared before polling, because pollSdl() can already apply events and set
    // back_ itself.
    downNow_.fill(false);
    upNow_.fill(false);
    presses_.clear();
    typed_.clear();
    back_ = false;
    padDown_.fill(false);

    if (sdlReady_) pollSdl();
    // Handlers may inject more (a test helper reacting to a press): take a snapshot.
    std::vector<Pending> work;
    work.swap(pending_);
    for (const Pending& p : work) apply(p);
}

void InputSystem::apply(const Pending& p) {
    switch (p.kind) {
        case Pending::Kind::Pointer:
            applyPointer(p.pointer);
            break;
        case Pending::Kind::Key:
            setKey(p.key, p.down, false);
            break;
        case Pending::Kind::Text:
            // Checked when the event is applied, not when it was queued: text that arrives with no
            // field active is dropped.
            if (textInput_) typed_ += p.text;
            break;
        case Pending::Kind::Pad:
            padLeft_ = p.padLeft;
            padRight_ = p.padRight;
            padDash_ = p.padDash;
            break;
        case Pending::Kind::PadButton:
            setPadButton(p.padButton, p.down);
            break;
    }
}

void InputSystem::applyPointer(const PointerEvent& e) {
    // Every mouse event updates the position, hovering included, even when it matches no touch.
    if (e.isMouse) mouse_ = e.position;
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.fingerId == e.pointerId; });
    switch (e.phase) {
        case PointerPhase::Down: {
            if (it != touches_.end() && it->phase != TouchPhase::Ended &&
                it->phase != TouchPhase::Canceled) {
                // A second press without a release: end the old one first.
                PointerEvent up{e.pointerId, PointerPhase::Cancel, it->position, it->isMouse};
                if (sink_) sink_(up);
            }
            // Also removes a touch that ended earlier in this same frame, as in a quick double
            // tap, so an id appears only once in the list.
            if (it != touches_.end()) touches_.erase(it);
            Touch t;
            t.fingerId = e.pointerId;
            t.position = e.position;
            t.phase = TouchPhase::Began;
            t.isMouse = e.isMouse;
            // The sink is asked before the touch is added, so a handler that reads the touches
            // does not find this one yet. Its answer is not asked for again while the touch lasts.
            t.overUi = sink_ ? sink_(e) : false;
            touches_.push_back(t);
            break;
        }
        case PointerPhase::Move:
            // Movement of a pointer that is not pressed is ignored, for instance a finger still
            // sliding after releaseAll().
            if (it == touches_.end() || it->phase == TouchPhase::Ended ||
                it->phase == TouchPhase::Canceled)
                return;
            // Adds up over the frame: moving from 10 to 13 and then to 18 leaves a delta of 8.
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            // A press that moves in its first frame stays Began, otherwise code looking for new
            // touches would miss it.
            if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
            if (sink_) sink_(e);
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            // A touch ends once: a release that follows a cancel is dropped here.
            if (it == touches_.end() || it->phase == TouchPhase::Ended ||
                it->phase == TouchPhase::Canceled)
                return;
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            it->phase = e.phase == PointerPhase::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            if (sink_) sink_(e);
            break;
        // Hovering makes no touch; it only reaches the sink.
        case PointerPhase::Hover:
            if (sink_) sink_(e);
            break;
    }
}

void InputSystem::setKey(Key k, bool down, bool repeat) {
    if (k == Key::Unknown) return;
    std::size_t i = idx(k);
    if (down) {
        // Recorded before the repeat test, so holding Backspace keeps producing presses while
        // downNow_ fires once.
        presses_.push_back(k);
        if (repeat || held_[i]) return;
        held_[i] = true;
        downNow_[i] = true;
        if (k == Key::Escape && !textInput_) back_ = true;  // a text field takes Escape
    } else {
        // A release with no press on record, as after releaseAll(), makes no up event.
        if (!held_[i]) return;
        held_[i] = false;
        upNow_[i] = true;
    }
}

// Maps SDL's pair of ids to a small number. With create false, an unknown finger gives -2, and
// pollSdl() skips negative ids.
int InputSystem::fingerIdFor(std::int64_t touchId, std::int64_t fingerId, bool create) {
    auto key = std::make_pair(touchId, fingerId);
    auto it = fingerIds_.find(key);
    if (it != fingerIds_.end()) return it->second;
    if (!create) return -2;
    // The lowest id not in use, as a phone numbers its fingers.
    int id = 0;
    // Tries 0, 1, 2 and so on until no finger holds the number; the break leaves before the
    // increment, so with 0, 1 and 3 in use the result is 2.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [k, v] : fingerIds_)
            if (v == id) taken = true;
        if (!taken) break;
    }
    fingerIds_[key] = id;
    return id;
}

void InputSystem::releaseAll() {
    for (Touch& t : touches_) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        // Set before the sink is called, so a handler that reads the touches already sees this one
        // as cancelled.
        t.phase = TouchPhase::Canceled;
        if (sink_) sink_({t.fingerId, PointerPhase::Cancel, t.position, t.isMouse});
    }
    // Fingers still on the glass become unknown, so their later moves and releases are skipped
    // until they press again.
    fingerIds_.clear();
    mouseHeld_ = false;
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (held_[i]) {
            held_[i] = false;
            // Marked as released, so code waiting for getKeyUp() is told as well.
            upNow_[i] = true;
        }
    padDash_ = false;
    padHeld_.fill(false);
}

// Empties SDL's event queue into pending_, then reads the gamepads' current state. Losing focus
// and key repeats are handled at once, the rest when frameStart() applies the queue.
void InputSystem::pollSdl() {
    const ScreenMetrics& m = Screen::metrics();
    auto pushPointer = [&](int id, PointerPhase ph, Vec2 pos, bool mouse) {
        // A burst of mouse motion without a button only needs its last position.
        if (ph == PointerPhase::Hover && !pending_.empty() &&
            pending_.back().kind == Pending::Kind::Pointer &&
            pending_.back().pointer.phase == PointerPhase::Hover) {
            pending_.back().pointer.position = pos;
            return;
        }
        pending_.emplace_back(Pending::Kind::Pointer, PointerEvent{id, ph, pos, mouse});
    };
    auto fingerPos = [&](float nx, float ny) {
        // SDL gives finger positions as fractions of the window, so they are scaled to output
        // pixels first: 0.5 of a width of 1920 is 960. Mouse positions come in window units and
        // use windowToCanvas() instead.
        return m.pixelToCanvas({nx * m.outputWidth, ny * m.outputHeight});
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                engine_.requestQuit();
                break;
            case SDL_WINDOWEVENT:
                // A hidden or minimized window (a browser tab put away) is an app gone to the
                // background, as much as one that lost the focus.
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_HIDDEN ||
                    ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // Apply what came before, then let go of everything so no stick stays pushed.
                    std::vector<Pending> work;
                    work.swap(pending_);
                    for (const Pending& p : work) apply(p);
                    releaseAll();
                    notifyFocusLost();
                } else if (ev.window.event == SDL_WINDOWEVENT_LEAVE && !mouseHeld_) {
                    // A point far outside the canvas, so nothing stays hovered once the mouse has
                    // left. With the button held the press goes on, so no hover is sent.
                    pushPointer(kMouseFingerId, PointerPhase::Hover, {-1e6f, -1e6f}, true);
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                releaseAll();
                notifyFocusLost();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Pending p(Pending::Kind::Key);
                p.key = keyFromScancode(ev.key.keysym.scancode);
                p.down = ev.type == SDL_KEYDOWN;
                if (p.key == Key::Unknown) break;
                if (ev.key.repeat) {
                    // Repeats only matter to text editing; apply them in order with the rest.
                    std::vector<Pending> work;
                    work.swap(pending_);
                    for (const Pending& w : work) apply(w);
                    // Passing repeat as true adds to presses_ without a second down event.
                    setKey(p.key, true, true);
                    break;
                }
                pending_.push_back(std::move(p));
                break;
            }
            case SDL_TEXTINPUT: {
                Pending p(Pending::Kind::Text);
                p.text = ev.text.text;
                pending_.push_back(std::move(p));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // SDL also reports touches as mouse events; the finger events below handle those,
                // so counting them here would press twice.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                    break;
                mouseHeld_ = true;
                pushPointer(kMouseFingerId, PointerPhase::Down,
                            m.windowToCanvas({float(ev.button.x), float(ev.button.y)}), true);
                break;
            case SDL_MOUSEBUTTONUP:
                // Without a press on record, for example after the focus was lost, the release is
                // not passed on.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT ||
                    !mouseHeld_)
                    break;
                mouseHeld_ = false;
                pushPointer(kMouseFingerId, PointerPhase::Up,
                            m.windowToCanvas({float(ev.button.x), float(ev.button.y)}), true);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                pushPointer(kMouseFingerId, mouseHeld_ ? PointerPhase::Move : PointerPhase::Hover,
                            m.windowToCanvas({float(ev.motion.x), float(ev.motion.y)}), true);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The reverse case: a mouse reported as a finger is already handled by the mouse
                // events.
                if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                bool down = ev.type == SDL_FINGERDOWN;
                // Only a press may create an id; a move or release of an unknown finger gives a
                // negative one and is skipped.
                int id = fingerIdFor(ev.tfinger.touchId, ev.tfinger.fingerId, down);
                if (id < 0) break;
                PointerPhase ph = down                      ? PointerPhase::Down
                                  : ev.type == SDL_FINGERUP ? PointerPhase::Up
                                                            : PointerPhase::Move;
                pushPointer(id, ph, fingerPos(ev.tfinger.x, ev.tfinger.y), false);
                // The id is freed after its Up is queued, so the next finger can reuse the number
                // even within this poll.
                if (ev.type == SDL_FINGERUP)
                    fingerIds_.erase({ev.tfinger.touchId, ev.tfinger.fingerId});
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
                    pads_.push_back(c);
                    Log::info(std::string("Gamepad connected: ") +
                              (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                    auto* c = static_cast<SDL_GameController*>(*it);
                    // SDL sends an instance id on removal but a device index on arrival, so the
                    // open gamepads are searched for the matching instance.
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) ==
                        ev.cdevice.which) {
                        SDL_GameControllerClose(c);
                        pads_.erase(it);
                        // The erase made the iterator invalid, so the loop must end here.
                        break;
                    }
                }
                break;
            default:
                break;
        }
    }
    // With no gamepad connected nothing is queued, which leaves injected gamepad values in place.
    if (pads_.empty()) return;
    Vec2 left, right;
    bool dash = false, backHeld = false;
    std::array<bool, static_cast<std::size_t>(PadButton::Count)> buttons{};
    for (void* p : pads_) {
        auto* c = static_cast<SDL_GameController*>(p);
        Vec2 l = padAxes(c, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY);
        Vec2 r = padAxes(c, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY);
        // With several gamepads the stick pushed furthest wins, each side on its own; they are not
        // added together.
        if (l.sqrLength() > left.sqrLength()) left = l;
        if (r.sqrLength() > right.sqrLength()) right = r;
        dash = dash || SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
        const std::pair<PadButton, SDL_GameControllerButton> named[] = {
            {PadButton::A, SDL_CONTROLLER_BUTTON_A},
            {PadButton::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
            {PadButton::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
            {PadButton::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
            {PadButton::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
        for (auto [b, sdl] : named)
            if (SDL_GameControllerGetButton(c, sdl)) buttons[static_cast<std::size_t>(b)] = true;
        backHeld = backHeld || SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B) ||
                   SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_BACK);
    }
    Pending p(Pending::Kind::Pad);
    p.padLeft = left;
    p.padRight = right;
    p.padDash = dash;
    pending_.push_back(std::move(p));
    // Every button is sent each frame, held or not, as this is also how setPadButton() learns of a
    // release.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Pending b(Pending::Kind::PadButton);
        b.padButton = static_cast<PadButton>(i);
        b.down = buttons[i];
        pending_.push_back(std::move(b));
    }
    // Only the frame in which the button goes down counts, so holding it does not go back
    // repeatedly.
    if (backHeld && !padBackHeld_) back_ = true;
    padBackHeld_ = backHeld;
}

// pollSdl() calls this after releaseAll(), so listeners find the touches cancelled and the keys
// released.
void InputSystem::notifyFocusLost() { focusLost.invoke(); }

}  // namespace lapida
