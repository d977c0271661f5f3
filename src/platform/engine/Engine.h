#pragma once
// The engine: owns the scenes and their objects, the clocks, frame routines, scheduled calls and
// the frame loop. One instance at a time; game code reaches it through Engine::get() and the
// static helpers (Time, the find functions).
//
// Frame order (runFrame):
//   main-thread queue → systems' frameStart (input) → starts → fixed steps (fixedUpdate,
//   systems' fixedStep: physics and contact hooks) → starts → update → routines and scheduled
//   calls → lateUpdate → systems' render → end-of-frame routines → deferred destroys and the
//   pending scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"

namespace lapida {

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
};

/// An object template: a named recipe. Copies are named "<name>(Clone)".
struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

/// Progress of an asynchronous scene load.
struct AsyncLoad {
    float progress = 0;  ///< 0 to 0.9 while loading, 1 when done
    bool isDone = false;
};

/// A platform service that takes part in the frame loop (input, physics, drawing, audio, paths).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void frameStart() {}
    /// After every component's fixedUpdate of this step.
    virtual void fixedStep(float /*dt*/) {}
    virtual void render() {}
    virtual void frameEnd() {}
    /// The current scene is about to be torn down (before any onDestroy of its objects).
    virtual void sceneUnloading() {}
};

class Engine {
  public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;

    explicit Engine(std::uint64_t seed = 0);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& get();
    static Engine* tryGet();

    // ---- objects ----
    /// A new active object in the current scene (or under `parent`).
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// A copy of a template, named "<template name>(Clone)", placed at `position`.
    GameObject& instantiate(const Prefab& prefab, Vec3 position, float rotationDeg = 0,
                            GameObject* parent = nullptr);
    /// A copy at the template's own position and orientation.
    GameObject& instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    /// Destroys at the end of the frame (or once `delay` seconds of game time have passed).
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c);
    /// Keeps the object (a root) alive across scene loads.
    void dontDestroyOnLoad(GameObject* obj);
    /// Runs `f` as one build: components added meanwhile are awoken and enabled together when it
    /// ends, as for a scene (every object exists before any awake).
    template <class F>
    void build(F&& f) {
        ++buildDepth_;
        struct End {
            Engine* e;
            ~End() {
                if (--e->buildDepth_ == 0) e->flushBuilt();
            }
        } end{this};
        f();
    }

    /// Active objects only, current scene and persistent objects, in creation order.
    GameObject* find(std::string_view name) const;
    GameObject* findIncludingInactive(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (GameObject* o : allObjects())
            if (includeInactive || o->activeInHierarchy())
                if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* o : allObjects())
            if (includeInactive || o->activeInHierarchy())
                for (T* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }
    /// Every live object (persistent first, then the scene's), in creation order.
    std::vector<GameObject*> allObjects() const;
    std::size_t objectCount() const;

    // ---- scenes ----
    using SceneBuilder = std::function<void(Engine&)>;
    /// Appends a scene to the build list; its index is its position in the list.
    int addScene(std::string name, SceneBuilder builder);
    int sceneIndex(std::string_view name) const;  ///< -1 when unknown
    std::vector<std::string> sceneNames() const;
    /// Replaces the current scene at the end of this frame. Unknown names are logged.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    /// Loads over a few frames with progress; the scene is replaced when `isDone` turns true.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    const SceneInfo& activeScene() const { return active_; }
    /// Raised after a scene's objects were made and awoken, before their first frame.
    Event<const SceneInfo&> sceneLoaded;
    /// Raised when the old scene is gone and before the new one is built (nothing of it exists
    /// yet; activeScene() already names it).
    Event<const SceneInfo&> sceneBuilding;

    // ---- time ----
    float deltaTime() const { return dt_; }
    float unscaledDeltaTime() const { return unscaledDt_; }
    float fixedDeltaTime() const { return kFixedDeltaTime; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    /// Stops game time from the next frame on whatever the time scale, as an app is stopped
    /// behind a full-screen ad; real time goes on. Apart from the time scale, so a pause set
    /// meanwhile outlasts the hold.
    void setGameTimeHeld(bool held) { timeHeld_ = held; }
    bool gameTimeHeld() const { return timeHeld_; }
    double time() const { return gameTime_; }
    double unscaledTime() const { return realTime_; }
    long long frameCount() const { return frame_; }
    /// The clocks a run depends on (game and real time, how far into a fixed step the frame
    /// is): a replay restarts them where its run found them, so its steps and rounding repeat.
    struct Clock {
        double gameTime = 0, realTime = 0, fixedAccumulator = 0;
    };
    Clock clock() const { return {gameTime_, realTime_, fixedAccumulator_}; }
    void setClock(const Clock& c) {
        gameTime_ = c.gameTime;
        realTime_ = c.realTime;
        fixedAccumulator_ = c.fixedAccumulator;
    }
    bool inFixedStep() const { return inFixed_; }
    bool inEndOfFramePhase() const { return inEndOfFrame_; }

    Random& random() { return random_; }

    // ---- loop ----
    void addSystem(EngineSystem* s);
    void removeSystem(EngineSystem* s);
    /// One frame of `realDt` seconds (clamped to kMaxDeltaTime), in the documented order.
    void runFrame(float realDt);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // ---- used by components ----
    std::shared_ptr<RoutineState> startRoutine(Routine::Handle h, Component* owner);
    void scheduleInvoke(Component* owner, std::string name, float delay, float period,
                        std::function<void()> fn);
    void cancelInvoke(const Component* owner, std::string_view name, bool all);
    bool isInvoking(const Component* owner, std::string_view name) const;
    Component* currentRoutineOwner() const { return runningOwner_; }

    /// Runs `fn` as a hook of `c`: an exception is logged with its trace and swallowed.
    template <class F>
    void safeHook(Component* c, const char* hook, F&& fn);

  private:
    friend class GameObject;
    friend class Component;
    struct Scene {
        SceneInfo info;
        std::vector<std::unique_ptr<GameObject>> objects;
    };
    struct Invocation {
        Component* owner;
        std::weak_ptr<void> token;
        std::string name;
        double due;
        float period;  // < 0: once
        std::uint64_t seq;
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<GameObject> obj;
        double due;
    };

    void registerComponent(Component* c);
    void awakenObject(GameObject* o);
    void enableComponent(Component* c);
    void disableComponent(Component* c);
    void flushBuilt();
    void runStarts();
    void resumeRoutines(bool endOfFrame);
    bool routineReady(RoutineState& r, bool endOfFrame);
    void resumeOne(RoutineState& r);
    void runInvocations();
    void processDestroys();
    void destroyNow(GameObject* o);
    void performSceneLoad(int index);
    void notifySceneLoaded();
    void compactComponents();
    Scene& sceneOf(GameObject* o);

    Scene current_;
    Scene persistent_;
    SceneInfo active_;
    std::vector<std::pair<std::string, SceneBuilder>> build_;
    int pendingLoad_ = -1;
    struct PendingAsync {
        int index;
        std::shared_ptr<AsyncLoad> op;
        int framesLeft;
    };
    std::vector<PendingAsync> async_;

    std::vector<Component*> components_;  // live components in creation order (nulls compacted)
    // Per frame hook (fixedUpdate, update, lateUpdate): components_ in the same order, less those
    // whose kind leaves that hook empty; pruned after the loop that found one.
    std::vector<Component*> hookLists_[3];
    void runHook(int hook, const char* name, void (Component::*fn)());
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startWork_, startKept_;  // runStarts' buffers, kept between frames
    std::vector<GameObject*> built_;                 // made during a build, hooks pending
    int buildDepth_ = 0;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<Invocation> invocations_;
    std::vector<std::pair<double, std::uint64_t>> dueScratch_;  // runInvocations' buffer
    std::uint64_t invokeSeq_ = 0;
    std::uint64_t nextObjectId_ = 1;
    std::vector<EngineSystem*> systems_;
    Component* runningOwner_ = nullptr;
    bool componentsDirty_ = false;

    float dt_ = 0, unscaledDt_ = 0, timeScale_ = 1;
    double gameTime_ = 0, realTime_ = 0, fixedAccumulator_ = 0;
    long long frame_ = 0;
    bool inFixed_ = false;
    bool inEndOfFrame_ = false;
    bool quit_ = false;
    bool timeHeld_ = false;
    Random random_;
};

/// Game-time helpers for component code.
struct Time {
    static float deltaTime() { return Engine::get().deltaTime(); }
    static float unscaledDeltaTime() { return Engine::get().unscaledDeltaTime(); }
    static float fixedDeltaTime() { return Engine::kFixedDeltaTime; }
    static float timeScale() { return Engine::get().timeScale(); }
    static void setTimeScale(float s) { Engine::get().setTimeScale(s); }
    static double time() { return Engine::get().time(); }
    static long long frameCount() { return Engine::get().frameCount(); }
};

void logHookException(Component* c, const char* hook, const char* what);

template <class F>
void Engine::safeHook(Component* c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        logHookException(c, hook, e.what());
    } catch (...) {
        logHookException(c, hook, "unknown exception");
    }
}

}  // namespace lapida
