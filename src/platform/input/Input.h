#pragma once
// Touches, keys, gamepad and the back key, read by game code through the static `Input` facade.
//
// The mouse is one more finger (fingerId kMouseFingerId) while its left button is held. On a
// desktop the keyboard and a gamepad stand in for the sticks and the dash finger: WASD / left stick
// drive the movement stick, the arrow keys / right stick the aiming stick, and Space / the A button
// held count as a second finger. Game code therefore only sees stick directions and finger counts.
//
// Every change of input is applied at the start of a frame (InputSystem::frameStart), in the order
// it happened; touches keep their state for the whole frame. Pointer presses are offered to the
// user interface first (setPointerSink): a press the interface consumes is flagged `overUi`.
//
// Tests and tools inject input without SDL (Input::inject*), in canvas units (see Screen.h); it is
// applied at the next frame start exactly like device input.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace lapida {

enum class Key : std::uint8_t {
    Unknown,
    W,
    A,
    S,
    D,
    Up,
    Down,
    Left,
    Right,
    Space,
    Escape,
    Enter,
    Backspace,
    Delete,
    Tab,
    Home,
    End,
    F1,
    F3,
    F11,
    F12,
    Count
};

/// Gamepad buttons the menus read (the sticks, A as dash and B/Back as the back key also work
/// as before).
enum class PadButton : std::uint8_t { A, DpadUp, DpadDown, DpadLeft, DpadRight, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

constexpr int kMouseFingerId = -1;

struct Touch {
    int fingerId = 0;
    Vec2 position;       ///< canvas units
    Vec2 deltaPosition;  ///< movement this frame, canvas units
    TouchPhase phase = TouchPhase::Began;
    bool overUi = false;  ///< the press was taken by a user-interface control or stick
    bool isMouse = false;
};

enum class PointerPhase { Down, Move, Up, Cancel, Hover };

/// One pointer change as the user interface sees it.
struct PointerEvent {
    int pointerId = 0;
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;  ///< canvas units
    bool isMouse = false;
};

/// Which desktop controls feed a stick.
enum class StickBinding { None, Move, Aim };

struct Input {
    /// Fingers on the screen this frame (those lifted this frame included), plus
    /// setExtraTouches(); with the dash key or button held at least 2.
    static int touchCount();
    static const std::vector<Touch>& touches();
    /// The touch with this finger id, or nullptr.
    static const Touch* touchById(int fingerId);
    /// The back key (Escape, the Android back key, a gamepad's Back/B) went down this frame.
    static bool backPressed();

    static bool getKey(Key k);      ///< held
    static bool getKeyDown(Key k);  ///< went down this frame
    static bool getKeyUp(Key k);    ///< went up this frame
    /// Key presses this frame including auto-repeat, in order (text editing).
    static const std::vector<Key>& keyPresses();
    /// UTF-8 typed this frame while text input is active.
    static const std::string& typedText();

    /// The desktop stand-in for a stick: keyboard plus gamepad, length at most 1. Zero while a
    /// text field takes the keyboard.
    static Vec2 virtualStick(StickBinding b);
    /// Space or the gamepad's A button is held.
    static bool dashHeld();
    /// A gamepad button is held / went down this frame (any connected pad).
    static bool getPadButton(PadButton b);
    static bool getPadButtonDown(PadButton b);
    /// Last known mouse position in canvas units (also without a button held).
    static Vec2 mousePosition();

    /// For the bot: fingers added to touchCount() (>= 0).
    static void setExtraTouches(int n);
    static int extraTouches();

    /// Text input (SDL text events, on-screen keyboard on a phone) on or off.
    static void setTextInputActive(bool on);
    static bool textInputActive();
    /// A text field used the back key this frame: backPressed() reads false.
    static void consumeBack();

    // ---- injection (tests, tools); applied at the next frame start ----
    static void injectPointerDown(int fingerId, Vec2 canvasPos);
    static void injectPointerMove(int fingerId, Vec2 canvasPos);
    static void injectPointerUp(int fingerId, Vec2 canvasPos);
    static void injectKey(Key k, bool down);
    static void injectText(std::string utf8);
    /// Gamepad sticks (y up) and buttons as if a pad were plugged in.
    static void injectGamepad(Vec2 leftStick, Vec2 rightStick, bool dashButton);
    static void injectPadButton(PadButton b, bool down);
};

/// The input service: polls SDL (when reading devices) and keeps the state `Input` reports.
class InputSystem : public EngineSystem {
  public:
    struct Options {
        /// Read the keyboard, mouse, touch screen and gamepads through SDL. Off headless: only
        /// injected input, so a run never depends on the machine it runs on.
        bool readDevices = true;
    };
    /// Returns true when the user interface took the pointer (press only; other phases ignored).
    using PointerSink = std::function<bool(const PointerEvent&)>;

    explicit InputSystem(Engine& engine);
    InputSystem(Engine& engine, Options options);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    static InputSystem* current();

    void setPointerSink(PointerSink sink) { sink_ = std::move(sink); }

    void frameStart() override;

    /// Lifts every finger and key (focus lost, scene change).
    void releaseAll();

    /// The window lost focus or the app is about to go to the background (a phone's home
    /// button): a run pauses, the profile is written to the device. Raised on the main thread.
    static inline Event<> focusLost;
    /// What SDL's focus-lost and will-enter-background events do (also for tests).
    static void notifyFocusLost();

  private:
    friend struct Input;
    struct Pending {
        enum class Kind { Pointer, Key, Text, Pad, PadButton };
        explicit Pending(Kind k, PointerEvent e = {}) : kind(k), pointer(e) {}
        Kind kind;
        PointerEvent pointer;
        Key key = Key::Unknown;
        bool down = false;
        std::string text;
        Vec2 padLeft, padRight;
        bool padDash = false;
        PadButton padButton = PadButton::A;
    };
    void pollSdl();
    void apply(const Pending& p);
    void applyPointer(const PointerEvent& e);
    void setKey(Key k, bool down, bool repeat);
    int fingerIdFor(std::int64_t touchId, std::int64_t fingerId, bool create);

    Engine& engine_;
    Options options_;
    PointerSink sink_;
    std::vector<Pending> pending_;
    std::vector<Touch> touches_;
    std::array<bool, static_cast<std::size_t>(Key::Count)> held_{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> downNow_{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> upNow_{};
    std::vector<Key> presses_;
    std::string typed_;
    bool back_ = false;
    bool textInput_ = false;
    int extraTouches_ = 0;
    Vec2 mouse_{-1e6f, -1e6f};
    bool mouseHeld_ = false;
    // Gamepad: injected values, or read from SDL each frame.
    Vec2 padLeft_, padRight_;
    bool padDash_ = false;
    bool padBackHeld_ = false;
    std::array<bool, static_cast<std::size_t>(PadButton::Count)> padHeld_{};
    std::array<bool, static_cast<std::size_t>(PadButton::Count)> padDown_{};
    void setPadButton(PadButton b, bool down);
    std::vector<void*> pads_;  // SDL_GameController*
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingerIds_;
    bool sdlReady_ = false;
};

}  // namespace lapida
