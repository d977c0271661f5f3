/*
 * Pins down the order in which the engine calls components and the moment its requests take
 * effect. Most of the early tests build objects, run frames of 1/60 s through the fixture and
 * compare the hook calls with an exact list; Recorder components write that list through a global
 * pointer to the fixture's log. Scene loads and destroys wait for the end of a frame, while
 * activating an object or making a copy calls its hooks at once. The tests on timers, routines,
 * events, transforms and random numbers check counters and values instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Future.h"
#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"

namespace lapida {
namespace {

// Set only while a test runs. The fixture's log is destroyed before its engine, so TearDown()
// clears this pointer first; a hook called while the engine goes away then writes nothing instead
// of touching a dead list.
std::vector<std::string>* gTrace = nullptr;
void trace(const std::string& s) {
    if (gTrace) gTrace->push_back(s);
}

// Records every hook it sees, prefixed by its object's name.
class Recorder : public Component {
public:
    void awake() override { trace(n() + ".awake"); }
    void onEnable() override { trace(n() + ".onEnable"); }
    void start() override { trace(n() + ".start"); }
    // Counted rather than traced, so the number of frames run doesn't change the lists the tests
    // compare.
    void update() override { ++updates; }
    void fixedUpdate() override { ++fixedUpdates; }
    void onDisable() override { trace(n() + ".onDisable"); }
    void onDestroy() override { trace(n() + ".onDestroy"); }
    void onSceneLoaded(const SceneInfo& s) override { trace(n() + ".sceneLoaded:" + s.name); }
    // The argument is unpacked only for the name it knows; any_cast throws if a Hit carries
    // something other than an int.
    void onMessage(std::string_view name, const std::any& arg) override {
        if (name == "Hit") trace(n() + ".Hit:" + std::to_string(std::any_cast<int>(arg)));
    }
    std::string n() const { return gameObject().name(); }
    int updates = 0;
    int fixedUpdates = 0;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace = &log;
        Log::setConsoleEnabled(false);
    }
    void TearDown() override {
        gTrace = nullptr;
        Log::setConsoleEnabled(true);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
    }
    Engine engine{1};
    std::vector<std::string> log;
};

TEST_F(EngineTest, SceneBuildAwakesEveryObjectBeforeSceneLoadedAndStartsOnFirstFrame) {
    engine.addScene("Uno", [](Engine& e) {
        e.createObject("A").addComponent<Recorder>();
        e.createObject("B").addComponent<Recorder>();
    });
    engine.sceneLoaded.subscribe(this, [](const SceneInfo& s) { trace("event:" + s.name + "#" + std::to_string(s.buildIndex)); });
    engine.loadScene("Uno");
    EXPECT_TRUE(log.empty()) << "a load waits for the end of the frame";
    frames(1);
    // Each object is fully awake and enabled before the next one is built, and only then do the
    // components hear of the load. Subscribers to the event come last.
    EXPECT_EQ(log, (std::vector<std::string>{"A.awake", "A.onEnable", "B.awake", "B.onEnable", "A.sceneLoaded:Uno",
                                             "B.sceneLoaded:Uno", "event:Uno#0"}));
    log.clear();
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A.start", "B.start"}));
    engine.sceneLoaded.unsubscribe(this);
}

TEST_F(EngineTest, TemplateCopyIsNamedCloneAndAwakeRunsAtOnceStartNextFrame) {
    Prefab zombie{"Zombie", [](GameObject& o) {
                      o.setTag("Enemy");
                      o.addComponent<Recorder>();
                      o.transform().setLocalPosition({9, 9, 0});
                  }};
    struct Spawner : Component {
        Prefab p;
        GameObject* made = nullptr;
        void update() override {
            if (!made) {
                // The position given here replaces the (9, 9, 0) set by the template. Awake and
                // onEnable run inside this call, so they stand before "made" in the log.
                made = &Engine::get().instantiate(p, {1, 2, 0});
                trace("made");
            }
        }
    };
    auto& s = engine.createObject("S").addComponent<Spawner>();
    s.p = zombie;
    frames(1);
    ASSERT_NE(s.made, nullptr);
    EXPECT_EQ(s.made->name(), "Zombie(Clone)");
    EXPECT_EQ(s.made->transform().position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"Zombie(Clone).awake", "Zombie(Clone).onEnable", "made"}));
    auto* r = s.made->getComponent<Recorder>();
    EXPECT_EQ(r->updates, 0) << "a copy made during update does not update in that frame";
    frames(1);
    EXPECT_EQ(log.back(), "Zombie(Clone).start");
    EXPECT_EQ(r->updates, 1);
    EXPECT_EQ(engine.findWithTag("Enemy"), s.made);
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrameAndWeakRefsGoNull) {
    GameObject& a = engine.createObject("A");
    a.addComponent<Recorder>();
    GameObject& child = engine.createObject("Child", &a);
    Ref<GameObject> ra(&a), rc(&child);
    Ref<Recorder> rr(a.getComponent<Recorder>());
    frames(1);
    // Drops the awake and start entries, so that only the teardown is compared.
    log.clear();
    engine.destroy(&a);
    EXPECT_TRUE(ra) << "still there until the frame ends";
    EXPECT_EQ(engine.find("A"), &a);
    frames(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc) << "children go with their parent";
    EXPECT_FALSE(rr);
    EXPECT_EQ(engine.find("A"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onDisable", "A.onDestroy"}));
}

TEST_F(EngineTest, DelayedDestroyWaitsForGameTime) {
    GameObject& a = engine.createObject("A");
    Ref<GameObject> r(&a);
    engine.destroy(&a, 0.5f);
    // 29 frames are 0.483 s and 31 are 0.517 s. The test steps over frame 30 because summed floats
    // may land on either side of 0.5.
    frames(29);
    EXPECT_TRUE(r);
    frames(2);
    EXPECT_FALSE(r);
}

TEST_F(EngineTest, DeactivationCallsHooksStopsRoutinesAndFindSkipsInactive) {
    struct Looper : Component {
        int ticks = 0;
        // The endless loop is harmless because each turn gives control back to the engine until
        // the next frame.
        Routine loop() {
            for (;;) {
                ++ticks;
                co_await nextFrame();
            }
        }
        void start() override { startRoutine(loop()); }
    };
    GameObject& a = engine.createObject("A");
    a.addComponent<Recorder>();
    auto& looper = a.addComponent<Looper>();
    GameObject& child = engine.createObject("Kid", &a);
    child.addComponent<Recorder>();
    frames(3);
    int before = looper.ticks;
    EXPECT_GE(before, 2);
    log.clear();
    a.setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onDisable", "Kid.onDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(engine.find("Kid"), nullptr);
    EXPECT_EQ(engine.findIncludingInactive("Kid"), &child);
    frames(3);
    EXPECT_EQ(looper.ticks, before) << "routines stop with their object";
    log.clear();
    a.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onEnable", "Kid.onEnable"}));
    // start() has already run and is not called again on activation, so nothing launches the loop
    // a second time.
    frames(2);
    EXPECT_EQ(looper.ticks, before) << "a stopped routine does not come back by itself";
}

TEST_F(EngineTest, ObjectBuiltInactiveAwakesOnFirstActivation) {
    Prefab p{"Pooled", [](GameObject& o) {
                 o.addComponent<Recorder>();
                 // Switched off while still being built, so the component has not been awakened
                 // when instantiate() returns; the first activation does it.
                 o.setActive(false);
             }};
    GameObject& o = engine.instantiate(p);
    EXPECT_TRUE(log.empty());
    o.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Pooled(Clone).awake", "Pooled(Clone).onEnable"}));
}

TEST_F(EngineTest, SceneLoadReplacesSceneAndKeepsPersistentObjects) {
    engine.addScene("Start", [](Engine& e) {
        GameObject& keep = e.createObject("Keeper");
        keep.addComponent<Recorder>();
        e.dontDestroyOnLoad(&keep);
        e.createObject("Local").addComponent<Recorder>();
    });
    engine.addScene("Next", [](Engine& e) { e.createObject("Fresh"); });
    // The number is the scene's place in the order of the addScene calls.
    engine.loadScene(0);
    frames(2);
    log.clear();
    engine.loadScene("Next");
    frames(1);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_EQ(engine.find("Local"), nullptr);
    EXPECT_NE(engine.find("Fresh"), nullptr);
    EXPECT_EQ(engine.activeScene().name, "Next");
    EXPECT_EQ(engine.activeScene().buildIndex, 1);
    // The old scene is torn down before the load is announced. The kept object isn't awakened
    // again; it just hears of the new scene.
    EXPECT_EQ(log, (std::vector<std::string>{"Local.onDisable", "Local.onDestroy", "Keeper.sceneLoaded:Next"}));
    EXPECT_FALSE(engine.loadScene("Nowhere"));
}

TEST_F(EngineTest, AsyncLoadReportsProgressThenSwaps) {
    engine.addScene("A", [](Engine& e) { e.createObject("InA"); });
    engine.addScene("B", [](Engine& e) { e.createObject("InB"); });
    engine.loadScene("A");
    frames(1);
    auto op = engine.loadSceneAsync("B");
    std::vector<float> seen;
    while (!op->isDone) {
        frames(1);
        seen.push_back(op->progress);
        // Keeps a load that never finishes from looping for ever.
        ASSERT_LT(seen.size(), 20u);
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.front(), 0.9f + 1e-6f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_NE(engine.find("InB"), nullptr);
    EXPECT_EQ(engine.find("InA"), nullptr);
}

TEST_F(EngineTest, WaitsScheduledCallsAndFixedStepsStandStillAtTimeScaleZero) {
    struct Timed : Component {
        int waited = 0, once = 0, repeats = 0;
        Routine r() {
            co_await waitSeconds(0.2f);
            ++waited;
        }
        void start() override {
            startRoutine(r());
            invoke("once", 0.3f, [this] { ++once; });
            invokeRepeating("rep", 0.0f, 0.25f, [this] { ++repeats; });
        }
    };
    auto& t = engine.createObject("T").addComponent<Timed>();
    auto& rec = engine.createObject("R").addComponent<Recorder>();
    // One frame lets start() run, so the wait and both timers are already pending when time is
    // frozen.
    frames(1);
    engine.setTimeScale(0);
    int fixedBefore = rec.fixedUpdates;
    // The repeating call has no initial delay and may have fired already, so the count is compared
    // with this value and not with zero.
    int repBefore = t.repeats;
    // Two seconds of frames, longer than any of the waits, so a timer that ignored the time scale
    // would show.
    frames(120);
    EXPECT_EQ(t.waited, 0);
    EXPECT_EQ(t.once, 0);
    EXPECT_EQ(t.repeats, repBefore);
    EXPECT_EQ(rec.fixedUpdates, fixedBefore) << "no fixed steps at time scale 0";
    EXPECT_GT(rec.updates, 100) << "frames still run";
    engine.setTimeScale(1);
    frames(60);  // one second of game time
    EXPECT_EQ(t.waited, 1);
    EXPECT_EQ(t.once, 1);
    EXPECT_EQ(t.repeats, 5) << "at 0, 0.25, 0.5, 0.75, 1.0";
    // One second holds 1 / 0.02 = 50 steps; the margin of one allows for time carried over between
    // frames.
    EXPECT_NEAR(rec.fixedUpdates - fixedBefore, 50, 1) << "fixed steps of 0.02 s";
}

TEST_F(EngineTest, CancelInvokeByNameLeavesOthersRunning) {
    struct Two : Component {
        int a = 0, b = 0;
        void start() override {
            invokeRepeating("A", 0.1f, 0.1f, [this] { ++a; });
            invokeRepeating("B", 0.1f, 0.1f, [this] { ++b; });
        }
    };
    auto& t = engine.createObject("T").addComponent<Two>();
    frames(13);
    EXPECT_TRUE(t.isInvoking("A"));
    t.cancelInvoke("A");
    int a = t.a;
    // Half a second holds about five calls 0.1 s apart, so asking for more than three extra on the
    // other timer leaves room for rounding.
    frames(30);
    EXPECT_EQ(t.a, a);
    EXPECT_FALSE(t.isInvoking("A"));
    EXPECT_TRUE(t.isInvoking("B"));
    EXPECT_GT(t.b, a + 3);
}

TEST_F(EngineTest, RoutineWaitKindsAndAwaitedResults) {
    Promise<int> answer;
    struct Waiter : Component {
        Future<int> f;
        std::vector<std::string> steps;
        bool flag = false;
        Routine child() {
            co_await nextFrame();
            steps.push_back("child");
        }
        Routine main() {
            steps.push_back("begin");
            co_await endOfFrame();
            steps.push_back("eof");
            co_await child();
            steps.push_back("after child");
            co_await until([this] { return flag; });
            steps.push_back("flag");
            int v = co_await f;
            steps.push_back("got " + std::to_string(v));
        }
    };
    auto& w = engine.createObject("W").addComponent<Waiter>();
    w.f = answer.future();
    RoutineHandle h = w.startRoutine(w.main());
    EXPECT_EQ(w.steps, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
    // The first wait ends with the first frame, the child then needs another frame of its own, and
    // the parent goes on only when the child has returned. It then stays at the flag.
    frames(3);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"begin", "eof", "child", "after child"}));
    w.flag = true;
    frames(2);
    EXPECT_EQ(w.steps.back(), "flag");
    EXPECT_TRUE(h.running());
    // The lambda holds a copy of the promise, yet the waiting routine gets the value, because
    // copies share one result. A single frame both runs the posted call and resumes the routine.
    postToMainThread([answer] { answer.resolve(42); });
    frames(1);
    EXPECT_EQ(w.steps.back(), "got 42");
    EXPECT_FALSE(h.running());
}

TEST_F(EngineTest, StoppedRoutineDoesNotRunItsNextStep) {
    struct S : Component {
        int n = 0;
        Routine r() {
            ++n;
            co_await nextFrame();
            ++n;
        }
    };
    auto& s = engine.createObject("S").addComponent<S>();
    // The first step runs inside this call, so the count is already 1 before the routine is
    // stopped.
    auto h = s.startRoutine(s.r());
    h.stop();
    h.stop();  // twice is harmless
    frames(3);
    EXPECT_EQ(s.n, 1);
}

TEST_F(EngineTest, ExceptionInHookIsLoggedAndTheFrameGoesOn) {
    struct Boom : Component {
        void update() override { throw std::runtime_error("kaboom"); }
    };
    std::vector<std::pair<std::string, LogKind>> seen;
    int id = Log::addListener([&](const std::string& m, const std::string& st, LogKind k) {
        seen.emplace_back(m, k);
        EXPECT_FALSE(st.empty());
    });
    // Created before the recorder so that its update throws first; otherwise the later count would
    // prove nothing.
    engine.createObject("B").addComponent<Boom>();
    auto& after = engine.createObject("After").addComponent<Recorder>();
    // This fixture doesn't reset the counts, so the errors are measured from here.
    int errors = Log::errorCount();
    frames(2);
    Log::removeListener(id);
    EXPECT_EQ(after.updates, 2) << "later components still update";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].second, LogKind::Exception);
    EXPECT_NE(seen[0].first.find("kaboom"), std::string::npos);
    // One for each frame: a component that throws is not switched off and throws again in the
    // next.
    EXPECT_EQ(Log::errorCount(), errors + 2);
}

TEST_F(EngineTest, MessagesReachEveryComponentOfTheObject) {
    GameObject& o = engine.createObject("O");
    o.addComponent<Recorder>();
    o.addComponent<Recorder>();
    log.clear();
    o.sendMessage("Hit", 3);
    // A name that no component handles is passed over without an error.
    o.sendMessage("Unknown", 1);
    EXPECT_EQ(log, (std::vector<std::string>{"O.Hit:3", "O.Hit:3"}));
}

TEST_F(EngineTest, EventsCallInSubscriptionOrderAndUnsubscribeByOwner) {
    Event<> ev;
    std::vector<int> order;
    int a = 0, b = 0;
    // The owner is only a key compared by address, so any object will do. One owner may hold
    // several subscriptions, and unsubscribing it removes them all.
    ev.subscribe(&a, [&] { order.push_back(1); });
    ev.subscribe(&b, [&] { order.push_back(2); });
    ev.subscribe(&a, [&] { order.push_back(3); });
    ev.invoke();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ev.unsubscribe(&a);
    order.clear();
    ev.invoke();
    EXPECT_EQ(order, (std::vector<int>{2}));
    // A subscriber that unsubscribes another during the call: the removed one is not called.
    Event<> ev2;
    order.clear();
    ev2.subscribe(&a, [&] {
        order.push_back(1);
        ev2.unsubscribe(&b);
    });
    ev2.subscribe(&b, [&] { order.push_back(2); });
    ev2.invoke();
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Subscribers owned by a destroyed component are dropped.
    Event<> ev3;
    auto& rec = engine.createObject("X").addComponent<Recorder>();
    int calls = 0;
    ev3.subscribe(rec, [&] { ++calls; });
    engine.destroy(&rec.gameObject());
    frames(1);
    ev3.invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ev3.size(), 0u);
}

TEST_F(EngineTest, ParentTransformsCompose) {
    GameObject& p = engine.createObject("P");
    GameObject& c = engine.createObject("C", &p);
    c.transform().setLocalPosition({1, 0, 0});
    p.transform().setPosition(Vec3{5, 5, 0});
    p.transform().setRotation(90);
    // The parent's quarter turn carries the local offset (1, 0) to (0, 1), and adding the parent's
    // place (5, 5) gives (5, 6).
    Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 5, 1e-5);
    EXPECT_NEAR(w.y, 6, 1e-5);
    c.transform().setPosition(Vec3{5, 4, 0});
    // Setting a world position works backwards: (5, 4) lies (0, -1) from the parent, and turning
    // that back by 90 degrees gives (-1, 0).
    EXPECT_NEAR(c.transform().localPosition().x, -1, 1e-5);

    // Let go of, it keeps its place and no longer follows the old parent.
    c.setParent(nullptr);
    EXPECT_NEAR(c.transform().position().x, 5, 1e-5);
    EXPECT_NEAR(c.transform().position().y, 4, 1e-5);
    // The turn that came from the parent has become the object's own.
    EXPECT_NEAR(c.transform().rotation(), 90, 1e-5);
    p.transform().setPosition(Vec3{0, 0, 0});
    EXPECT_NEAR(c.transform().position().x, 5, 1e-5);
    EXPECT_EQ(c.transform().parent(), nullptr);
}

TEST(MathTest, DeltaAngleIsTheShortestSignedTurnForAnyPairOfAngles) {
    struct Case {
        float from, to, turn;
    };
    // Results lie above -180 and up to 180, so a half turn is positive in either direction: 0 to
    // -180 gives 180. Whole turns drop out: 725 is two turns and 5, and 1e7 leaves 280, which is
    // shorter as -80.
    for (const Case& k : {Case{0, 90, 90}, Case{90, 0, -90}, Case{10, 350, -20},
                          Case{350, 10, 20}, Case{0, 180, 180}, Case{0, -180, 180},
                          Case{0, 359.5f, -0.5f}, Case{0, 360, 0}, Case{-360, 0, 0},
                          Case{0, 725, 5}, Case{725, 0, -5}, Case{-200, 200, 40},
                          Case{0, 1e7f, -80}})
        EXPECT_NEAR(mathf::deltaAngle(k.from, k.to), k.turn, 1e-3f) << k.from << " -> " << k.to;
}

TEST_F(EngineTest, RandomIsReproducibleFromItsSeed) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.range(0, 10);
        EXPECT_EQ(x, b.range(0, 10));
        EXPECT_GE(x, 0);
        // The upper bound is left out for whole numbers but allowed for floats, as the check
        // further down shows.
        EXPECT_LT(x, 10);
        float f = a.range(-2.0f, 3.0f);
        EXPECT_EQ(f, b.range(-2.0f, 3.0f));
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
        // The operator |= evaluates its right side on each pass, so both generators draw even
        // after a difference has been found.
        differs |= c.range(0, 1000) != a.range(0, 1000);
        // Makes up for the extra draw just taken from the first generator; without it the two
        // equal seeds would fall out of step.
        b.range(0, 1000);
    }
    EXPECT_TRUE(differs);
    // An empty range gives its lower bound instead of failing.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
}  // namespace lapida
