#pragma once
// A small sprite animator for the SpriteRenderer on the same object.
//
// States are frame sequences (sprite names) played at a rate, looping or not. Bool parameters
// can be bound to states: bindBool("andar", "walk", "idle") shows "walk" while "andar" is true
// and "idle" while it is false; a change of the parameter switches at once (a state already
// showing keeps running). play() restarts a state. setTrigger() plays a state once and then goes
// back to the state the bools ask for (or the one it interrupted). Time is game time, so a
// paused game holds its animations.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"

namespace lapida {

class Animator : public Component {
  public:
    float speed = 1;  ///< playback rate multiplier

    void addState(std::string name, std::vector<std::string> frames, float fps = 10,
                  bool loop = true);
    bool hasState(std::string_view name) const;

    void setBool(std::string_view param, bool value);
    bool getBool(std::string_view param) const;
    /// Ties a parameter to the state shown while it is true and while it is false (either may be
    /// empty: no change on that side).
    void bindBool(std::string param, std::string stateWhenTrue, std::string stateWhenFalse);

    /// Shows `state` from its first frame (also when it is already showing). Unknown states are
    /// logged and ignored.
    void play(std::string_view state);
    /// Plays `state` once, then returns to the state the bound bools ask for, or to the one it
    /// interrupted when no binding decides.
    void setTrigger(std::string_view state);

    const std::string& currentState() const { return current_; }
    /// Frame index in the current state.
    int frameIndex() const { return frame_; }
    /// The current state ended (non-looping states hold their last frame).
    bool finished() const { return finished_; }
    /// The sprite the current frame shows ("" before any state).
    const std::string& currentSprite() const;

    void start() override;
    void lateUpdate() override;

  private:
    struct State {
        std::vector<std::string> frames;
        float fps = 10;
        bool loop = true;
    };
    struct Binding {
        std::string param, whenTrue, whenFalse;
    };
    void enter(const std::string& state);
    void keepStateFigures();
    void apply();
    std::string boundState() const;

    // What a frame reads, side by side: the state shown (map nodes stay put, so it is held by
    // pointer), a copy of its frame count, rate and looping, and the place in it. A frame
    // between two sprite changes touches nothing else.
    const State* currentState_ = nullptr;
    int frameCount_ = 0;
    float fps_ = 0;
    bool loop_ = false;
    bool oneShot_ = false;
    bool finished_ = false;
    int frame_ = 0;
    float time_ = 0;

    std::map<std::string, State, std::less<>> states_;
    std::vector<std::string> order_;
    // A parameter or two per animator, set every frame by some: a short list beats a tree.
    std::vector<std::pair<std::string, bool>> bools_;
    const std::pair<std::string, bool>* findBool(std::string_view param) const;
    std::vector<Binding> bindings_;
    std::string current_;
    std::string returnTo_;  // non-empty while a trigger's one-shot plays
};

}  // namespace lapida
