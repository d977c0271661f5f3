#pragma once
// A result that arrives later on the main thread (an HTTP answer, a service reply). Main-thread
// only: workers post to the main thread, which resolves the promise. A frame routine can
// `co_await future` to get the value.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Routine.h"

namespace lapida {

template <class T>
class Future {
public:
    struct State {
        std::optional<T> value;
        std::vector<std::function<void(const T&)>> thens;
    };
    Future() : s_(std::make_shared<State>()) {}
    explicit Future(std::shared_ptr<State> s) : s_(std::move(s)) {}

    bool ready() const { return s_->value.has_value(); }
    const T& value() const { return *s_->value; }
    /// Calls `fn` with the value once it is there (at once if it already is).
    void then(std::function<void(const T&)> fn) const {
        if (ready()) fn(*s_->value);
        else s_->thens.push_back(std::move(fn));
    }

    bool await_ready() const noexcept { return ready(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {};
        h.promise().wait.frame = detail::frameNow();
        h.promise().wait.kind = RoutineWait::Kind::Until;
        h.promise().wait.ready = [s = s_] { return s->value.has_value(); };
    }
    const T& await_resume() const { return *s_->value; }

private:
    std::shared_ptr<State> s_;
};

template <class T>
class Promise {
public:
    Promise() : s_(std::make_shared<typename Future<T>::State>()) {}
    Future<T> future() const { return Future<T>(s_); }
    /// Sets the value once; later calls are ignored.
    void resolve(T v) const {
        if (s_->value) return;
        s_->value = std::move(v);
        auto thens = std::move(s_->thens);
        for (auto& fn : thens) fn(*s_->value);
    }

private:
    std::shared_ptr<typename Future<T>::State> s_;
};

}  // namespace lapida
