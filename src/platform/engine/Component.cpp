/*
 * Turns a component's requests into calls on its object's engine, which keeps the schedules and
 * decides when hooks run; only flags and weak links to routines stay here. object_ must be set
 * before these requests are made.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace lapida {

void Component::becameDeaf(std::uint8_t hook) {
    if (deaf_ & hook) return;
    deaf_ |= hook;
    // This runs from inside the empty hook itself, so the object is only marked stale and nothing
    // is rebuilt here.
    if (object_) object_->hearersStale_ = true;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // While the object is being built only the flag changes; Engine::flushBuilt acts on it later.
    if (object_->building_ || destroyed_) return;
    Engine& e = object_->engine();
    if (on) {
        if (object_->activeInHierarchy() && !awoken_) {
            awoken_ = true;
            e.safeHook(this, "awake", [&] { awake(); });
        }
        e.enableComponent(this);
    } else {
        e.disableComponent(this);
    }
}

RoutineHandle Component::startRoutine(Routine r) {
    // release hands the frame to this function, so the refusal below has to destroy it.
    auto h = r.release();
    if (!h) return {};
    if (destroyed_ || !object_->activeInHierarchy()) {
        // Like a routine started on an inactive object: it never runs.
        h.destroy();
        return {};
    }
    auto state = object_->engine().startRoutine(h, this);
    return RoutineHandle(state);
}

void Component::stopAllRoutines() {
    // Marks rather than destroys, so a routine can call this while it is itself running.
    for (auto& w : routines_)
        if (auto s = w.lock()) s->stopped = true;
    routines_.clear();
}

void Component::invoke(std::string name, float delay, std::function<void()> fn) {
    // A negative period marks a one-time call.
    object_->engine().scheduleInvoke(this, std::move(name), delay, -1, std::move(fn));
}

void Component::invokeRepeating(std::string name, float delay, float period,
                                std::function<void()> fn) {
    object_->engine().scheduleInvoke(this, std::move(name), delay, period, std::move(fn));
}

void Component::cancelInvoke(std::string_view name) {
    object_->engine().cancelInvoke(this, name, false);
}
void Component::cancelInvoke() {
    object_->engine().cancelInvoke(this, {}, true);
}
bool Component::isInvoking(std::string_view name) const {
    return object_->engine().isInvoking(this, name);
}

}  // namespace lapida
