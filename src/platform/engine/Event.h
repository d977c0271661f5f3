#pragma once
// Static events: subscribers are called synchronously in subscription order. A subscriber is
// identified by its owner; unsubscribing by owner removes all of its handlers. Subscribers whose
// owner is an engine object that has been destroyed are skipped and dropped.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Ref.h"

namespace lapida {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void subscribe(const void* owner, Handler fn) { subs_.push_back({owner, {}, false, std::move(fn), false}); }
    /// Owner is an engine object: the handler is skipped once the owner is destroyed.
    void subscribe(const Lifetime& owner, Handler fn) {
        subs_.push_back({&owner, owner.token(), true, std::move(fn), false});
    }
    void unsubscribe(const void* owner) {
        for (auto& s : subs_)
            if (s.owner == owner) s.removed = true;
        compact();
    }
    void unsubscribe(const Lifetime& owner) { unsubscribe(static_cast<const void*>(&owner)); }
    void clear() {
        for (auto& s : subs_) s.removed = true;
        compact();
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (auto& s : subs_) n += live(s) ? 1 : 0;
        return n;
    }

    /// Calls every subscriber present when the call starts; handlers added meanwhile wait for
    /// the next call, handlers removed meanwhile are not called.
    void invoke(Args... args) {
        ++depth_;
        struct Guard {
            Event* e;
            ~Guard() {
                if (--e->depth_ == 0) e->compact();
            }
        } guard{this};
        const std::size_t n = subs_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!live(subs_[i])) continue;
            Handler fn = subs_[i].fn;  // the vector may grow while we call
            fn(args...);
        }
    }
    void operator()(Args... args) { invoke(args...); }

private:
    struct Sub {
        const void* owner;
        std::weak_ptr<void> token;
        bool tracked;
        Handler fn;
        bool removed;
    };
    static bool live(const Sub& s) { return !s.removed && !(s.tracked && s.token.expired()); }
    void compact() {
        if (depth_ == 0) std::erase_if(subs_, [](const Sub& s) { return !live(s); });
    }
    std::vector<Sub> subs_;
    int depth_ = 0;
};

}  // namespace lapida
