/*
 * Shows one named frame sequence at a time and hands each new frame's sprite to the SpriteRenderer
 * on the same object. Direct calls, bound bools and triggers all reach enter(), which changes the
 * state, rewinds it and applies its first sprite; lateUpdate() then advances the frames. A trigger
 * sets oneShot_ and returnTo_, and while it plays setBool() changes where it will return instead
 * of what is shown.
 */
#include "platform/render/Animator.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/SpriteRenderer.h"

namespace lapida {
namespace {
const std::string kNone;
}

void Animator::addState(std::string name, std::vector<std::string> frames, float fps, bool loop) {
    if (!states_.count(name)) order_.push_back(name);
    State& st = states_[name];
    // Assigned in place, so currentState_ keeps pointing at the same map node when a state is
    // redefined while it shows; only the copied figures then need refreshing.
    st = State{std::move(frames), fps, loop};
    if (currentState_ == &st) keepStateFigures();
}

void Animator::keepStateFigures() {
    frameCount_ = static_cast<int>(currentState_->frames.size());
    fps_ = currentState_->fps;
    loop_ = currentState_->loop;
}

bool Animator::hasState(std::string_view name) const {
    return states_.find(name) != states_.end();
}

const std::pair<std::string, bool>* Animator::findBool(std::string_view param) const {
    for (const auto& b : bools_)
        if (b.first == param) return &b;
    return nullptr;
}

bool Animator::getBool(std::string_view param) const {
    // A parameter that was never set reads as false, so its whenFalse state counts in
    // boundState().
    const auto* b = findBool(param);
    return b && b->second;
}

void Animator::bindBool(std::string param, std::string whenTrue, std::string whenFalse) {
    bindings_.push_back({std::move(param), std::move(whenTrue), std::move(whenFalse)});
}

std::string Animator::boundState() const {
    // The last binding that names a state for its parameter's value decides.
    std::string out;
    for (const Binding& b : bindings_) {
        const std::string& s = getBool(b.param) ? b.whenTrue : b.whenFalse;
        if (!s.empty()) out = s;
    }
    return out;
}

void Animator::setBool(std::string_view param, bool value) {
    if (auto* b = const_cast<std::pair<std::string, bool>*>(findBool(param))) {
        // An unchanged value stops here, so setting it every frame doesn't restart the state.
        if (b->second == value) return;
        b->second = value;
    } else {
        bools_.emplace_back(std::string(param), value);
    }
    std::string target;
    for (const Binding& b : bindings_)
        if (b.param == param) {
            const std::string& s = value ? b.whenTrue : b.whenFalse;
            if (!s.empty()) target = s;
        }
    if (target.empty()) return;
    if (oneShot_) {
        returnTo_ = target;
    } else if (target != current_) {
        enter(target);
    }
}

void Animator::enter(const std::string& state) {
    auto it = states_.find(state);
    if (it == states_.end()) {
        Log::warning("Animator on \"" + gameObject().name() + "\": no state \"" + state + "\"");
        return;
    }
    current_ = state;
    currentState_ = &it->second;
    keepStateFigures();
    frame_ = 0;
    time_ = 0;
    finished_ = false;
    apply();
}

void Animator::play(std::string_view state) {
    oneShot_ = false;
    returnTo_.clear();
    enter(std::string(state));
}

void Animator::setTrigger(std::string_view state) {
    if (!hasState(state)) {
        Log::warning("Animator on \"" + gameObject().name() + "\": no state \"" +
                     std::string(state) + "\"");
        return;
    }
    // Worked out before enter() overwrites current_. When no binding decides, a trigger fired
    // during another one takes over its return state, so the earlier one-shot isn't resumed.
    std::string back = boundState();
    if (back.empty()) back = oneShot_ ? returnTo_ : current_;
    enter(std::string(state));
    oneShot_ = true;
    returnTo_ = back;
}

const std::string& Animator::currentSprite() const {
    if (!currentState_ || currentState_->frames.empty()) return kNone;
    const std::vector<std::string>& frames = currentState_->frames;
    // The modulo keeps the index in range if the state was redefined with fewer frames.
    return frames[static_cast<std::size_t>(frame_) % frames.size()];
}

void Animator::apply() {
    if (auto* sr = getComponent<SpriteRenderer>()) {
        const std::string& s = currentSprite();
        if (!s.empty()) sr->setSprite(s);
    }
}

void Animator::start() {
    if (!current_.empty()) return;
    std::string s = boundState();
    if (s.empty() && !order_.empty()) s = order_.front();
    if (!s.empty()) enter(s);
}

void Animator::lateUpdate() {
    if (!currentState_) {
        start();
        if (!currentState_) return;
    }
    const int n = frameCount_;
    if (n == 0 || fps_ <= 0 || finished_) return;
    time_ += Time::deltaTime() * speed;
    const float period = 1.0f / fps_;
    int before = frame_;
    // At 10 frames a second the period is 0.1 s: a step of 0.25 s advances two frames and leaves
    // 0.05 s for the next call.
    while (time_ >= period) {
        time_ -= period;
        if (frame_ + 1 < n) {
            ++frame_;
        } else if (loop_ && !oneShot_) {
            frame_ = 0;
        } else {
            finished_ = true;
            break;
        }
    }
    if (finished_ && oneShot_) {
        oneShot_ = false;
        // enter() takes a reference, so the name is copied before returnTo_ is cleared.
        std::string back = returnTo_;
        returnTo_.clear();
        if (!back.empty()) {
            enter(back);
            return;
        }
    }
    if (frame_ != before) apply();
}

}  // namespace lapida
