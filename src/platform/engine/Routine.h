#pragma once
// Frame routines: C++20 coroutines that run across frames.
//
//   Routine blink() { for (int i = 0; i < 8; ++i) { tint(i); co_await waitSeconds(0.2f); } }
//   startRoutine(blink());
//
// A routine runs synchronously up to its first wait when started. Waits on game time stand still
// while the time scale is 0. Routines stop when their component's object is deactivated or
// destroyed, or on request; a stopped routine simply does not run its next step.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/Coroutine.h"

namespace lapida {

class Component;
struct RoutineState;

namespace detail {
// Memory for routine frames and records, recycled by size (RoutineMemory.cpp).
void* routineAlloc(std::size_t n);
void routineFree(void* p, std::size_t n) noexcept;

template <class T>
struct RoutineAllocator {
    using value_type = T;
    RoutineAllocator() = default;
    template <class U>
    RoutineAllocator(const RoutineAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(routineAlloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { routineFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RoutineAllocator<U>&) const noexcept {
        return true;
    }
};
}  // namespace detail

/// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0;               // Seconds / RealSeconds: the clock value to reach
    long long frame = 0;            // the frame the wait began in
    bool duringEndOfFrame = false;  // the wait began in the end-of-frame phase
    std::function<bool()> ready;    // Until (also used by awaited results)
    std::shared_ptr<RoutineState> child;
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        static void* operator new(std::size_t n) { return detail::routineAlloc(n); }
        static void operator delete(void* p, std::size_t n) noexcept { detail::routineFree(p, n); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

    /// Awaiting a routine inside another starts it and resumes the caller when it ends.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

  private:
    Handle h_;
};

/// The engine's record of a started routine.
struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    bool stopped = false;
    bool done() const { return stopped || !handle || handle.done(); }
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};

/// Identifies a started routine so it can be stopped. Stopping an ended routine does nothing.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
    bool running() const {
        auto s = s_.lock();
        return s && !s->done();
    }
    void stop() const {
        if (auto s = s_.lock()) s->stopped = true;
    }

  private:
    std::weak_ptr<RoutineState> s_;
};

namespace detail {
// Implemented by the engine: the clocks and frame count the awaiters read, and starting a child.
double gameTimeNow();
double realTimeNow();
long long frameNow();
bool inEndOfFramePhase();
std::shared_ptr<RoutineState> startChildRoutine(Routine::Handle h, Component* owner);
Component* currentRoutineOwner();

template <class Fill>
struct WaitAwaiter {
    Fill fill;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = {};
        h.promise().wait.frame = frameNow();
        h.promise().wait.duringEndOfFrame = inEndOfFramePhase();
        fill(h.promise().wait);
    }
    void await_resume() const noexcept {}
};
// Clang 14 does not deduce an aggregate's template arguments by itself.
template <class Fill>
WaitAwaiter(Fill) -> WaitAwaiter<Fill>;
}  // namespace detail

/// Waits `seconds` of game time (scaled; frozen at time scale 0). Always at least one frame.
inline auto waitSeconds(float seconds) {
    return detail::WaitAwaiter{[seconds](RoutineWait& w) {
        w.kind = RoutineWait::Kind::Seconds;
        w.until = detail::gameTimeNow() + seconds;
    }};
}
/// Waits `seconds` of real time, ignoring the time scale.
inline auto waitRealSeconds(float seconds) {
    return detail::WaitAwaiter{[seconds](RoutineWait& w) {
        w.kind = RoutineWait::Kind::RealSeconds;
        w.until = detail::realTimeNow() + seconds;
    }};
}
/// Resumes after the next frame's update.
inline auto nextFrame() {
    return detail::WaitAwaiter{[](RoutineWait& w) { w.kind = RoutineWait::Kind::NextFrame; }};
}
/// Resumes at the end of this frame, after drawing.
inline auto endOfFrame() {
    return detail::WaitAwaiter{[](RoutineWait& w) { w.kind = RoutineWait::Kind::EndOfFrame; }};
}
/// Resumes in the first frame (from the next one on) in which `pred` holds.
inline auto until(std::function<bool()> pred) {
    return detail::WaitAwaiter{[p = std::move(pred)](RoutineWait& w) mutable {
        w.kind = RoutineWait::Kind::Until;
        w.ready = std::move(p);
    }};
}

struct Routine::ChildAwaiter {
    Handle child;
    std::shared_ptr<RoutineState> state;
    bool await_ready() noexcept { return !child; }
    /// Starts the child; the caller goes on at once if the child ended without waiting.
    bool await_suspend(Handle h) {
        h.promise().wait = {};
        h.promise().wait.frame = detail::frameNow();
        state = detail::startChildRoutine(child, detail::currentRoutineOwner());
        if (state->done()) return false;
        h.promise().wait.kind = RoutineWait::Kind::Child;
        h.promise().wait.child = state;
        return true;
    }
    void await_resume() noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter{release(), nullptr};
}

}  // namespace lapida
