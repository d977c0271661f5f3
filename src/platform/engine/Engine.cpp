/*
 * Runs the game frame by frame and owns its objects in two lists: the current scene, which a scene
 * load replaces, and the persistent one, which survives it. runFrame advances the clocks, then
 * drives starts, fixed steps, updates, routines, scheduled calls, late updates and rendering in
 * that order. Destruction and scene loads asked for meanwhile are only queued and carried out at
 * the end of the frame, so no component is freed while a hook loop walks the lists. Those lists
 * hold raw pointers, which compactComponents must clear before the memory goes.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"

namespace lapida {
namespace {
// Stays set through the destructor's teardown, so hooks called from there can still use
// Engine::get().
Engine* gEngine = nullptr;
}

namespace detail {
double gameTimeNow() {
    return Engine::get().time();
}
double realTimeNow() {
    return Engine::get().unscaledTime();
}
long long frameNow() {
    return Engine::get().frameCount();
}
bool inEndOfFramePhase() {
    return Engine::get().inEndOfFramePhase();
}
std::shared_ptr<RoutineState> startChildRoutine(Routine::Handle h, Component* owner) {
    return Engine::get().startRoutine(h, owner);
}
Component* currentRoutineOwner() {
    return Engine::get().currentRoutineOwner();
}
}  // namespace detail

// c may be null, for events that belong to no component; the object is then shown as "?".
void logHookException(Component* c, const char* hook, const char* what) {
    std::string where = c ? c->gameObject().name() : std::string("?");
    Log::exception(std::string(what) + " (in " + hook + " of a component on \"" + where + "\")",
                   Log::captureStackTrace(2));
}

Engine::Engine(std::uint64_t seed) : random_(seed) {
    assert(!gEngine && "one engine at a time");
    gEngine = this;
    setMainThread();
    current_.info = {"", -1};
    active_ = current_.info;
}

Engine::~Engine() {
    // Routine frames may hold references into objects: end them first.
    routines_.clear();
    invocations_.clear();
    // Every object is told it goes (onDisable, onDestroy), as at a scene change, so nothing that
    // outlives the engine (single instances, static events) keeps pointing into it.
    for (auto* scene : {&current_, &persistent_}) {
        // Held as Refs, so a root that a hook has ended meanwhile is skipped.
        std::vector<Ref<GameObject>> roots;
        for (auto& o : scene->objects)
            if (!o->parent_) roots.emplace_back(o.get());
        for (auto& r : roots)
            if (GameObject* o = r.get()) destroyNow(o);
    }
    // The hooks above could have started routines again. The raw-pointer lists are emptied before
    // the objects that own those components are freed.
    routines_.clear();
    components_.clear();
    for (auto& l : hookLists_) l.clear();
    pendingStart_.clear();
    current_.objects.clear();
    persistent_.objects.clear();
    clearMainThreadQueue();
    gEngine = nullptr;
}

Engine& Engine::get() {
    assert(gEngine);
    return *gEngine;
}
Engine* Engine::tryGet() {
    return gEngine;
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *obj;
    // Ids only grow, so sorting by id_ restores creation order, as dontDestroyOnLoad does.
    o.id_ = nextObjectId_++;
    // A child joins its parent's list, so a scene load keeps or frees both together.
    bool persistent = parent && parent->persistent_;
    o.persistent_ = persistent;
    (persistent ? persistent_ : current_).objects.push_back(std::move(obj));
    // During a build the object waits in built_ without hooks until flushBuilt.
    if (buildDepth_ > 0) {
        o.building_ = true;
        built_.push_back(&o);
    }
    if (parent) o.setParent(parent, false);
    return o;
}

GameObject& Engine::instantiate(const Prefab& prefab, Vec3 position, float rotationDeg,
                                GameObject* parent) {
    GameObject* made = nullptr;
    build([&] {
        GameObject& o = createObject(prefab.name + "(Clone)", parent);
        made = &o;
        if (prefab.build) prefab.build(o);
        // Set after the prefab's builder, so this pose wins over one the builder gave.
        o.transform().setPosition(position);
        o.transform().setRotation(rotationDeg);
    });
    return *made;
}

GameObject& Engine::instantiate(const Prefab& prefab, GameObject* parent) {
    GameObject* made = nullptr;
    build([&] {
        GameObject& o = createObject(prefab.name + "(Clone)", parent);
        made = &o;
        if (prefab.build) prefab.build(o);
    });
    return *made;
}

void Engine::registerComponent(Component* c) {
    // A new component joins each hook list; runHook later removes it from those whose hook proves
    // empty. It also waits in pendingStart_ until it is awake, active and enabled.
    components_.push_back(c);
    for (auto& l : hookLists_) l.push_back(c);
    pendingStart_.push_back(c);
}

void Engine::flushBuilt() {
    std::vector<GameObject*> batch;
    // Swapped out first, as an awake hook may build more objects and fill built_ again. The whole
    // batch loses its building_ flag before the first hook runs, because enableComponent refuses
    // an object still being built and a hook may reach its siblings.
    batch.swap(built_);
    std::vector<Ref<GameObject>> refs(batch.begin(), batch.end());
    for (GameObject* o : batch) o->building_ = false;
    for (auto& r : refs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy_) awakenObject(o);
}

void Engine::awakenObject(GameObject* o) {
    // Walked by index, since awake may add components and move the array. A component gets awake
    // and onEnable before the next one gets its awake, and the active flag is read again each time
    // because a hook may switch the object off.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->destroyed_) continue;
        if (!c->awoken_ && o->activeInHierarchy_) {
            c->awoken_ = true;
            safeHook(c, "awake", [&] { c->awake(); });
        }
        enableComponent(c);
    }
}

void Engine::enableComponent(Component* c) {
    // enabledCalled_ keeps onEnable and onDisable paired: a second enable is ignored until
    // disableComponent has run. It is set before the hook, so a hook that calls setEnabled(true)
    // cannot cause a nested second call.
    if (c->enabledCalled_ || !c->enabled_ || c->destroyed_ || !c->awoken_) return;
    if (!c->object_->activeInHierarchy_ || c->object_->building_) return;
    c->enabledCalled_ = true;
    safeHook(c, "onEnable", [&] { c->onEnable(); });
}

void Engine::disableComponent(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    safeHook(c, "onDisable", [&] { c->onDisable(); });
}

void Engine::destroy(GameObject* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (delay > 0) {
        // The deadline is in game time, so it stands still while time is held. destroyPending_
        // stays unset, so an immediate destroy can still overtake it.
        delayedDestroys_.push_back({Ref<GameObject>(obj), gameTime_ + delay});
        return;
    }
    if (obj->destroyPending_) return;
    obj->destroyPending_ = true;
    destroyQueue_.push_back(Ref<GameObject>(obj));
}

void Engine::destroy(Component* c) {
    if (!c || c->destroyed_) return;
    // Single components go at the end of the frame too; the object keeps the rest.
    componentDestroyQueue_.push_back(Ref<Component>(c));
}

void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    while (obj->parent_) obj = obj->parent_;
    if (obj->persistent_) return;
    std::vector<GameObject*> subtree{obj};
    // Breadth first and by index, as the list grows while it is walked.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* c : subtree[i]->children_) subtree.push_back(c);
    for (GameObject* o : subtree) {
        auto it = std::find_if(current_.objects.begin(), current_.objects.end(),
                               [o](const auto& p) { return p.get() == o; });
        if (it == current_.objects.end()) continue;
        o->persistent_ = true;
        persistent_.objects.push_back(std::move(*it));
        current_.objects.erase(it);
    }
    // Keep creation order among persistent objects.
    std::stable_sort(persistent_.objects.begin(), persistent_.objects.end(),
                     [](const auto& a, const auto& b) { return a->id_ < b->id_; });
}

std::vector<GameObject*> Engine::allObjects() const {
    std::vector<GameObject*> out;
    out.reserve(persistent_.objects.size() + current_.objects.size());
    for (auto& o : persistent_.objects) out.push_back(o.get());
    for (auto& o : current_.objects) out.push_back(o.get());
    return out;
}

std::size_t Engine::objectCount() const {
    return persistent_.objects.size() + current_.objects.size();
}

GameObject* Engine::find(std::string_view name) const {
    // Persistent objects are searched first, so with equal names one of them wins over one of the
    // current scene. Inactive objects are passed over.
    for (auto* s : {&persistent_, &current_})
        for (auto& o : s->objects)
            if (o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Engine::findIncludingInactive(std::string_view name) const {
    for (auto* s : {&persistent_, &current_})
        for (auto& o : s->objects)
            if (o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (auto* s : {&persistent_, &current_})
        for (auto& o : s->objects)
            if (o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* s : {&persistent_, &current_})
        for (auto& o : s->objects)
            if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- scenes

int Engine::addScene(std::string name, SceneBuilder builder) {
    build_.emplace_back(std::move(name), std::move(builder));
    // The position in the build list is the scene's index, as loadScene(int) takes it.
    return static_cast<int>(build_.size()) - 1;
}

int Engine::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].first == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> out;
    for (auto& b : build_) out.push_back(b.first);
    return out;
}

bool Engine::loadScene(std::string_view name) {
    int i = sceneIndex(name);
    if (i < 0) {
        Log::error("Scene '" + std::string(name) +
                   "' couldn't be loaded: it is not in the build list");
        return false;
    }
    return loadScene(i);
}

bool Engine::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(build_.size())) {
        Log::error("Scene with build index " + std::to_string(index) +
                   " couldn't be loaded: not in the build list");
        return false;
    }
    // Only noted here: runFrame loads at the end of the frame, and of several requests in one
    // frame the last wins. True means accepted, not loaded.
    pendingLoad_ = index;
    return true;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    int i = sceneIndex(name);
    if (i < 0) {
        Log::error("Scene '" + std::string(name) +
                   "' couldn't be loaded: it is not in the build list");
        return op;
    }
    // A few frames of visible progress, then the swap at the end of a frame.
    async_.push_back({i, op, 3});
    return op;
}

void Engine::performSceneLoad(int index) {
    // Systems hear of the change first, while the old objects still exist.
    for (auto* s : systems_) s->sceneUnloading();
    // Tear down the current scene: every object, hooks first, memory last.
    std::vector<GameObject*> doomed;
    for (auto& o : current_.objects)
        if (!o->parent_) doomed.push_back(o.get());
    for (GameObject* o : doomed) destroyNow(o);
    // Must come before the clear below, because the component lists hold raw pointers into these
    // objects.
    compactComponents();
    current_.objects.clear();
    std::erase_if(destroyQueue_, [](const Ref<GameObject>& r) { return !r; });

    // Updated before sceneBuilding fires, so its listeners and the scene's builder already see the
    // new scene as the active one.
    current_.info = {build_[index].first, index};
    active_ = current_.info;
    try {
        sceneBuilding.invoke(active_);
    } catch (const std::exception& e) {
        logHookException(nullptr, "sceneBuilding", e.what());
    }
    build([&] { build_[index].second(*this); });
    notifySceneLoaded();
}

void Engine::notifySceneLoaded() {
    SceneInfo info = active_;
    // The count is fixed beforehand, so components added by these hooks do not get the call for
    // this load.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->isActiveAndEnabled())
            safeHook(c, "onSceneLoaded", [&] { c->onSceneLoaded(info); });
    }
    try {
        sceneLoaded.invoke(info);
    } catch (const std::exception& e) {
        logHookException(nullptr, "sceneLoaded", e.what());
    }
}

// ---------------------------------------------------------------- routines and calls

std::shared_ptr<RoutineState> Engine::startRoutine(Routine::Handle h, Component* owner) {
    auto st = std::allocate_shared<RoutineState>(detail::RoutineAllocator<RoutineState>{});
    st->handle = h;
    st->owner = owner;
    routines_.push_back(st);
    if (owner) {
        // Ended routines leave their owner's list here, or a component that starts one on every
        // hit would keep a growing list of them (and their records) for as long as it lives.
        std::erase_if(owner->routines_,
                      [](const std::weak_ptr<RoutineState>& w) { return w.expired(); });
        owner->routines_.push_back(st);
    }
    // Runs at once, up to its first wait, before the caller gets the state back. It is already
    // listed, so routines it starts come after it in routines_.
    resumeOne(*st);
    return st;
}

void Engine::resumeOne(RoutineState& r) {
    // Saved and restored because a routine can start another inside its own resume:
    // currentRoutineOwner then gives the inner owner, and afterwards the outer one again.
    Component* prev = runningOwner_;
    runningOwner_ = r.owner;
    r.handle.resume();
    runningOwner_ = prev;
    if (r.handle.done() && r.handle.promise().error) {
        try {
            std::rethrow_exception(r.handle.promise().error);
        } catch (const std::exception& e) {
            logHookException(r.owner, "a frame routine", e.what());
        } catch (...) {
            logHookException(r.owner, "a frame routine", "unknown exception");
        }
        r.handle.promise().error = nullptr;
    }
}

bool Engine::routineReady(RoutineState& r, bool endPhase) {
    // The frame test keeps a wait from ending in the frame it began: one begun in frame 10 is
    // looked at from frame 11 on. The 1e-9 absorbs rounding in the summed frame times, which could
    // leave a wait just short of its deadline.
    RoutineWait& w = r.handle.promise().wait;
    using K = RoutineWait::Kind;
    switch (w.kind) {
        case K::None:
            return !endPhase;
        case K::Seconds:
            return !endPhase && frame_ > w.frame && gameTime_ + 1e-9 >= w.until;
        case K::RealSeconds:
            return !endPhase && frame_ > w.frame && realTime_ + 1e-9 >= w.until;
        case K::NextFrame:
            return !endPhase && frame_ > w.frame;
        case K::EndOfFrame:
            // Awaited during the update of frame 10, it resumes at the end of frame 10; awaited
            // within the end phase itself, it resumes at the end of frame 11.
            return endPhase && (frame_ > w.frame || !w.duringEndOfFrame);
        case K::Until:
            return !endPhase && frame_ > w.frame && w.ready && w.ready();
        case K::Child:
            // Ready in either phase. A parent is listed before a child it started, so when the
            // child ends during a pass the parent goes on in the next pass, possibly the end phase
            // of the same frame.
            return !w.child || w.child->done();
    }
    return false;
}

void Engine::resumeRoutines(bool endPhase) {
    inEndOfFrame_ = endPhase;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        // The copied pointer keeps the state alive, and the index stays valid, when a resumed
        // routine starts others and routines_ grows. Ended ones are erased only after the loop, so
        // nothing shifts under it.
        std::shared_ptr<RoutineState> r = routines_[i];
        if (r->done()) continue;
        if (!routineReady(*r, endPhase)) continue;
        resumeOne(*r);
    }
    inEndOfFrame_ = false;
    std::erase_if(routines_, [](const auto& r) { return r->done(); });
}

void Engine::scheduleInvoke(Component* owner, std::string name, float delay, float period,
                            std::function<void()> fn) {
    // Entries are appended with a rising seq and otherwise only erased, so invocations_ stays
    // sorted by seq, which the binary search in runInvocations needs. The token tells when the
    // owner has ended. A negative delay counts as 0.
    invocations_.push_back({owner, owner->token(), std::move(name),
                            gameTime_ + std::max(0.0f, delay), period, invokeSeq_++,
                            std::move(fn)});
}

void Engine::cancelInvoke(const Component* owner, std::string_view name, bool all) {
    // Only marked, since the request may come from a scheduled call while runInvocations is at
    // work; the entry is erased there.
    for (auto& inv : invocations_)
        if (inv.owner == owner && (all || inv.name == name)) inv.cancelled = true;
}

bool Engine::isInvoking(const Component* owner, std::string_view name) const {
    for (auto& inv : invocations_)
        if (!inv.cancelled && inv.owner == owner && inv.name == name && !inv.token.expired())
            return true;
    return false;
}

void Engine::runInvocations() {
    // Due calls are gathered first and sorted by time, then by order of scheduling. One scheduled
    // by a call made here waits for the next frame, even with no delay.
    std::vector<std::pair<double, std::uint64_t>>& due = dueScratch_;
    due.clear();
    for (auto& inv : invocations_)
        if (!inv.cancelled && !inv.token.expired() && inv.due <= gameTime_ + 1e-9)
            due.emplace_back(inv.due, inv.seq);
    std::sort(due.begin(), due.end());
    for (auto& [when, seq] : due) {
        // Looked up again by seq for each call, because earlier ones may have added entries and
        // moved the array, or cancelled this one.
        auto it = std::lower_bound(invocations_.begin(), invocations_.end(), seq,
                                   [](const Invocation& a, std::uint64_t s) { return a.seq < s; });
        if (it == invocations_.end() || it->seq != seq || it->cancelled || it->token.expired())
            continue;
        // Copied, as the entry may move while the function runs. The entry is settled before the
        // call, so the function can cancel its own repetition. The next time counts from the old
        // one: due at 1.0 with period 0.5 and run at 1.02, it is next due at 1.5, without drift.
        auto fn = it->fn;
        Component* owner = it->owner;
        if (it->period < 0) {
            it->cancelled = true;
        } else {
            // One call per frame at most; a period shorter than a frame catches up over frames.
            it->due += std::max(it->period, 1e-4f);
        }
        safeHook(owner, "a scheduled call", [&] { fn(); });
    }
    std::erase_if(invocations_,
                  [](const Invocation& i) { return i.cancelled || i.token.expired(); });
}

// ---------------------------------------------------------------- destruction

void Engine::destroyNow(GameObject* root) {
    // Breadth first, so a parent precedes its children and the reverse walks below meet the
    // children first. The subtree's onDisable hooks run in a walk of their own, before its first
    // onDestroy.
    std::vector<GameObject*> subtree{root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* c : subtree[i]->children_) subtree.push_back(c);
    // Taken down in the reverse of the order things were put up: children before their parent,
    // a later component before an earlier one (a collider goes before the body it sits on).
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        for (std::size_t i = (*it)->components_.size(); i-- > 0;)
            disableComponent((*it)->components_[i].get());
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        for (std::size_t i = (*it)->components_.size(); i-- > 0;) {
            Component* c = (*it)->components_[i].get();
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            // A component that never awoke gets no onDestroy.
            if (c->awoken_) safeHook(c, "onDestroy", [&] { c->onDestroy(); });
            c->stopAllRoutines();
        }
    // Refs are ended only after the hooks, which can still follow them. The memory stays until the
    // caller has cleaned the lists.
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) c->expire();
        o->expire();
        o->destroyPending_ = true;
    }
    // The owner pointer has to go too, as the component will be freed while the routine's state
    // may live on in a handle.
    for (auto& r : routines_)
        if (r->owner && r->owner->destroyed_) {
            r->stopped = true;
            r->owner = nullptr;
        }
    // Only the root is unlinked; the links inside the subtree go with it.
    if (root->parent_) std::erase(root->parent_->children_, root);
    root->parent_ = nullptr;
    root->transform_.parent_ = nullptr;
    componentsDirty_ = true;
}

void Engine::compactComponents() {
    // Destroyed components leave the engine's lists before the loop below frees those of living
    // objects. Dead objects are skipped, as the caller frees them whole.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    for (auto& l : hookLists_) std::erase_if(l, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
    for (auto* s : {&current_, &persistent_})
        for (auto& o : s->objects)
            if (o->alive())
                if (std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; }))
                    o->dropHearers();
    componentsDirty_ = false;
}

void Engine::processDestroys() {
    // An expired delay feeds the ordinary queue, which is emptied further down in this same call.
    for (auto& d : delayedDestroys_)
        if (d.obj && d.due <= gameTime_ + 1e-9) destroy(d.obj.get());
    std::erase_if(delayedDestroys_,
                  [this](const DelayedDestroy& d) { return !d.obj || d.due <= gameTime_ + 1e-9; });

    bool any = false;
    // The size is read each round, so components destroyed by these onDestroy hooks go now too.
    // Those queued by the object hooks further down wait for the next frame.
    for (std::size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
        Component* c = componentDestroyQueue_[i].get();
        if (!c || c->destroyed_) continue;
        disableComponent(c);
        c->destroyed_ = true;
        if (c->awoken_) safeHook(c, "onDestroy", [&] { c->onDestroy(); });
        c->stopAllRoutines();
        c->expire();
        any = true;
    }
    componentDestroyQueue_.clear();
    // onDestroy may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(destroyQueue_);
        for (auto& r : batch)
            if (GameObject* o = r.get()) {
                destroyNow(o);
                any = true;
            }
    }
    // componentsDirty_ covers a destroyNow made elsewhere; a frame without deaths skips the scan
    // of all objects.
    if (!any && !componentsDirty_) return;
    compactComponents();
    // Free what is dead, detaching components' memory only now that nothing points at them.
    for (auto* s : {&current_, &persistent_})
        std::erase_if(s->objects, [](const auto& o) { return !o->alive(); });
}

// ---------------------------------------------------------------- the frame

void Engine::addSystem(EngineSystem* s) {
    systems_.push_back(s);
}
void Engine::removeSystem(EngineSystem* s) {
    std::erase(systems_, s);
}

void Engine::runStarts() {
    // Member buffers: components parked inactive wait here every frame, and a steady frame
    // allocates nothing for them.
    std::vector<Component*>& work = startWork_;
    std::vector<Component*>& kept = startKept_;
    kept.clear();
    while (!pendingStart_.empty()) {
        // The loop repeats because a start hook may create components, which can then start in
        // this same call. Those inactive, disabled or still being built go to kept and are tried
        // again next time.
        work.clear();
        work.swap(pendingStart_);
        for (Component* c : work) {
            if (c->destroyed_ || c->started_) continue;
            if (c->awoken_ && c->isActiveAndEnabled() && !c->object_->building_) {
                c->started_ = true;
                safeHook(c, "start", [&] { c->start(); });
            } else {
                kept.push_back(c);
            }
        }
    }
    pendingStart_.swap(kept);
}

void Engine::runHook(int hook, const char* name, void (Component::*fn)()) {
    // Hooks 0, 1 and 2 map to idle bits 1, 2 and 4, so the order of hookLists_ must match the
    // kIdle constants in Component.
    const std::uint8_t idleBit = static_cast<std::uint8_t>(1u << hook);
    std::vector<Component*>& list = hookLists_[hook];
    // Components added meanwhile wait for the next frame, as they are appended.
    const std::size_t n = list.size();
    bool idleFound = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // isActiveAndEnabled, read in place: this runs for every component three times a frame.
        if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_) {
            safeHook(c, name, [&] { (c->*fn)(); });
            idleFound = idleFound || (c->idle_ & idleBit);
        }
    }
    // Removal waits until the loop is over so that no index shifts, and it is final: nothing puts
    // the component back. An override that calls the base version sets the bit as well and so
    // loses its own later calls.
    if (idleFound)
        std::erase_if(list, [idleBit](Component* c) { return (c->idle_ & idleBit) != 0; });
}

void Engine::runFrame(float realDt) {
    ++frame_;
    // After a long stall the clamp lets the game fall behind real time instead of running many
    // fixed steps at once. Held time makes dt_ 0, while realTime_ goes on.
    unscaledDt_ = std::clamp(realDt, 0.0f, kMaxDeltaTime);
    dt_ = timeHeld_ ? 0.0f : unscaledDt_ * timeScale_;
    realTime_ += unscaledDt_;
    gameTime_ += dt_;

    // Worker results first, so everything this frame sees them.
    drainMainThreadQueue();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameStart();

    runStarts();
    fixedAccumulator_ += dt_;
    // With steps of 0.02 s, a dt_ of 0.05 runs two steps and leaves 0.01 for the next frame; a
    // short frame may run none.
    while (fixedAccumulator_ + 1e-9 >= kFixedDeltaTime) {
        fixedAccumulator_ -= kFixedDeltaTime;
        inFixed_ = true;
        runHook(0, "fixedUpdate", &Component::fixedUpdate);
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(kFixedDeltaTime);
        inFixed_ = false;
        // Components created during this step start before the next one.
        runStarts();
    }

    runStarts();
    runHook(1, "update", &Component::update);
    resumeRoutines(false);
    runInvocations();
    runHook(2, "lateUpdate", &Component::lateUpdate);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
    resumeRoutines(true);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameEnd();

    processDestroys();

    for (auto& a : async_) {
        // A load asked for during a frame's hooks counts 3 down to 0 at the end of that frame and
        // the next two, and can load in the last of them. Progress is held at 0.9 until its turn
        // comes.
        if (a.framesLeft > 0) {
            --a.framesLeft;
            a.op->progress = std::min(0.9f, a.op->progress + 0.3f);
        }
    }
    int load = pendingLoad_;
    // Reset before loading, so a request made by the new scene's hooks is kept for the end of the
    // next frame.
    pendingLoad_ = -1;
    for (auto it = async_.begin(); it != async_.end();) {
        // One load per frame: a direct loadScene goes first, and async loads that are ready keep
        // their place and follow in later frames.
        if (it->framesLeft == 0 && load < 0) {
            load = it->index;
            it->op->progress = 1;
            it->op->isDone = true;
            it = async_.erase(it);
        } else {
            ++it;
        }
    }
    if (load >= 0) performSceneLoad(load);
}

}  // namespace lapida
