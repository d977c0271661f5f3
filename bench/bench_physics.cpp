// One physics step of a crowded run: 300 zombie-like dynamic circle bodies, each with a solid
// circle and a trigger area, pushed every step among the house map's walls and furniture, with
// the character walking round the living room (moved by position, as the game moves it). Every
// contact hook is heard by a component, as in the game.
//
//   PhysicsStep   the world's fixed step alone (sync, Box2D, contacts, hooks)
//   FixedFrame    a whole engine frame of one fixed step (fixedUpdate forces included)
// crowd:0 the zombies roam the house (each to spots of its own); crowd:1 all 300 chase the
// character and pile up round it and in the doorways: the worst case.
// areas:1 each body also carries a trigger circle (r 0.4 round its r 0.3 solid one); areas:0 is
// the solid circle alone, as the run's zombie is built (bullets, explosions and the shield are
// the triggers that find it).
//   OursVsBare    the same bodies as a bare Box2D world beside ours (walls as static boxes, the
//                 circles with the same mass, drag and pushes, the areas as sensor circles, no
//                 listener, the same solver settings, the character teleported as ours is), both
//                 stepped in turn for a fixed 2000 steps in one run: oursOverBare = our step /
//                 bare step, the median over blocks of 100 steps. On a busy machine count
//                 instructions instead; the halves are the functions stepOurs and stepBare:
//                   valgrind --tool=callgrind build/default/bench_physics
//                     --benchmark_filter='OursVsBare/bodies:300/crowd:1/areas:0'   (one line)
//                   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E 'step(Ours|Bare)'
// Counters: bodies, colliders, contacts (touching or overlapping pairs) and hooks per step.
// Targets: a step of 300 bodies within 0.5 ms; ours within 10 % of bare Box2D.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/log/Log.h"
#include "platform/maps/MapLoader.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida {
namespace {

long long gHooks = 0;

// Pushes its body every step, like a zombie on its path: towards the character (the crowd), or
// towards a spot of its own that it changes now and then (zombies spread over the house).
class Chaser : public Component {
  public:
    Transform* target = nullptr;
    Rigidbody2D* rb = nullptr;
    const MapInfo* map = nullptr;
    Random* rnd = nullptr;
    Vec2 spot;
    int stepsLeft = 0;
    void fixedUpdate() override { push(); }
    void push() {
        Vec2 goal = target ? target->position().xy() : spot;
        if (!target && --stepsLeft <= 0) {
            const Rect& b = map->walkBounds;
            spot = {rnd->range(b.min.x, b.max.x), rnd->range(b.min.y, b.max.y)};
            stepsLeft = rnd->range(50, 150);
            goal = spot;
        }
        const Vec2 d = (goal - rb->position()).normalized();
        rb->addForce(d * 200.0f * Engine::kFixedDeltaTime);
    }
    void onTriggerEnter2D(Collider2D&) override { ++gHooks; }
    void onTriggerStay2D(Collider2D&) override { ++gHooks; }
    void onTriggerExit2D(Collider2D&) override { ++gHooks; }
    void onCollisionEnter2D(const Collision2D&) override { ++gHooks; }
    void onCollisionStay2D(const Collision2D&) override { ++gHooks; }
    void onCollisionExit2D(const Collision2D&) override { ++gHooks; }
};

// Walks a loop through the living room and the hallway by setting its position.
class Walker : public Component {
  public:
    float t = 0;
    void fixedUpdate() override {
        t += Engine::kFixedDeltaTime;
        transform().setPosition(
            Vec2{-5.0f + 4.0f * std::cos(t * 0.5f), -5.0f + 3.0f * std::sin(t * 0.5f)});
    }
};

struct Scene {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PhysicsWorld2D> world;
    std::unique_ptr<PhysicsWorld3D> world3d;
    std::vector<Chaser*> chasers;

    MapInfo map;
    Random rnd{11};

    Scene(int bodies, bool crowd, bool areas) {
        Log::setConsoleEnabled(false);
        engine = std::make_unique<Engine>(7);
        world = std::make_unique<PhysicsWorld2D>();
        world3d = std::make_unique<PhysicsWorld3D>();
        engine->addSystem(world.get());
        engine->addSystem(world3d.get());
        map = buildMap(*engine, mapFile("Mapa1"));

        GameObject& hero = engine->createObject("Personaje(Clone)");
        hero.setTag("Player");
        hero.transform().setPosition(map.playerStart);
        hero.addComponent<Rigidbody2D>().freezeRotation = true;
        hero.addComponent<CircleCollider2D>().radius = 0.3f;
        hero.addComponent<Walker>();

        // Spread over walkable floor, away from the walls.
        const GridGraph& g = *map.grid;
        for (int i = 0; i < bodies;) {
            const Vec2 p{rnd.range(map.walkBounds.min.x, map.walkBounds.max.x),
                         rnd.range(map.walkBounds.min.y, map.walkBounds.max.y)};
            if (!g.walkable(g.nodeAt(p))) continue;
            GameObject& z = engine->createObject("Zombie");
            z.setTag("Enemy");
            z.setLayer(layers::Enemy);
            z.transform().setPosition(p);
            auto& rb = z.addComponent<Rigidbody2D>();
            rb.linearDrag = 5;
            rb.freezeRotation = true;
            z.addComponent<CircleCollider2D>().radius = 0.3f;
            if (areas) {
                auto& area = z.addComponent<CircleCollider2D>();
                area.radius = 0.4f;
                area.isTrigger = true;
            }
            auto& c = z.addComponent<Chaser>();
            c.target = crowd ? &hero.transform() : nullptr;
            c.rb = &rb;
            c.map = &map;
            c.rnd = &rnd;
            chasers.push_back(&c);
            ++i;
        }
        // Into the steady state of a chase: crowds at doorways and round the character.
        for (int i = 0; i < 150; ++i) engine->runFrame(Engine::kFixedDeltaTime);
    }
    ~Scene() {
        world3d.reset();
        world.reset();
        engine.reset();
    }
};

void counters(benchmark::State& state, const Scene& s, long long hooks, long long steps) {
    state.counters["bodies"] = static_cast<double>(s.world->bodyCount());
    state.counters["colliders"] = static_cast<double>(s.world->colliderCount());
    state.counters["contacts"] = static_cast<double>(s.world->contactCount());
    state.counters["hooks/step"] =
        steps ? static_cast<double>(hooks) / static_cast<double>(steps) : 0;
}

void PhysicsStep(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    GameObject* hero = s.engine->find("Personaje(Clone)");
    Walker* walker = hero->getComponent<Walker>();
    gHooks = 0;
    long long steps = 0;
    for (auto _ : state) {
        walker->fixedUpdate();
        for (Chaser* c : s.chasers) c->push();
        // Only the step is timed: the pushes stand for the enemies' own fixedUpdate.
        const auto t0 = std::chrono::steady_clock::now();
        s.world->fixedStep(Engine::kFixedDeltaTime);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++steps;
    }
    counters(state, s, gHooks, steps);
}
BENCHMARK(PhysicsStep)
    ->UseManualTime()
    ->ArgNames({"bodies", "crowd", "areas"})
    ->Args({300, 0, 1})
    ->Args({300, 1, 1})
    ->Args({300, 0, 0})
    ->Args({300, 1, 0})
    ->Args({100, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// The scene's bodies again in a bare Box2D world, where they stand after the settling frames.
struct BareWorld {
    b2World world{b2Vec2(0, 0)};
    b2Body* hero = nullptr;
    struct Agent {
        b2Body* body;
        Vec2 spot;
        int stepsLeft;
    };
    std::vector<Agent> agents;
    bool crowd = false;
    Random rnd{11};
    float t = 0;
    const MapInfo* map = nullptr;

    BareWorld(Scene& s, bool crowdMode, bool areas) : crowd(crowdMode), map(&s.map) {
        world.SetAllowSleeping(false);
        world.SetContinuousPhysics(false);
        for (const WallRect& w : s.map.blockers) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position.Set((w.min.x + w.max.x) * 0.5f, (w.min.y + w.max.y) * 0.5f);
            b2Body* b = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox((w.max.x - w.min.x) * 0.5f, (w.max.y - w.min.y) * 0.5f);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.friction = 0.4f;
            b->CreateFixture(&fd);
        }
        auto circleBody = [&](Vec2 p, Vec2 v, bool withArea) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            def.linearVelocity.Set(v.x, v.y);
            def.fixedRotation = true;
            def.linearDamping = 5;
            b2Body* b = world.CreateBody(&def);
            b2CircleShape c;
            c.m_radius = 0.3f;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.density = 1;
            fd.friction = 0.4f;
            b->CreateFixture(&fd);
            if (withArea) {
                b2CircleShape a;
                a.m_radius = 0.4f;
                b2FixtureDef ad;
                ad.shape = &a;
                ad.isSensor = true;
                b->CreateFixture(&ad);
            }
            b2MassData md;
            b->GetMassData(&md);
            md.mass = 1;
            md.I = 0;
            b->SetMassData(&md);
            return b;
        };
        GameObject* h = s.engine->find("Personaje(Clone)");
        t = h->getComponent<Walker>()->t;
        hero = circleBody(h->transform().position().xy(), {}, false);
        hero->SetLinearDamping(0);
        for (Chaser* c : s.chasers)
            agents.push_back(
                {circleBody(c->rb->position(), c->rb->velocity(), areas), c->spot, c->stepsLeft});
    }

    // The same pushes as the scene's components: the walker by position, the chasers by force.
    void push() {
        t += Engine::kFixedDeltaTime;
        const b2Vec2 target(-5.0f + 4.0f * std::cos(t * 0.5f), -5.0f + 3.0f * std::sin(t * 0.5f));
        // A transform set by code teleports the body before the step: so does this one.
        hero->SetTransform(target, hero->GetAngle());
        for (Agent& a : agents) {
            const b2Vec2 p = a.body->GetPosition();
            Vec2 goal = crowd ? Vec2{hero->GetPosition().x, hero->GetPosition().y} : a.spot;
            if (!crowd && --a.stepsLeft <= 0) {
                const Rect& b = map->walkBounds;
                a.spot = {rnd.range(b.min.x, b.max.x), rnd.range(b.min.y, b.max.y)};
                a.stepsLeft = rnd.range(50, 150);
                goal = a.spot;
            }
            const Vec2 d =
                (goal - Vec2{p.x, p.y}).normalized() * (200.0f * Engine::kFixedDeltaTime);
            a.body->ApplyForceToCenter(b2Vec2(d.x, d.y), true);
        }
    }
    void step() { world.Step(Engine::kFixedDeltaTime, 8, 3); }
};

// Kept out of line so that a profile tells the two halves apart by name (see the top).
[[gnu::noinline]] void stepOurs(Scene& s) {
    s.world->fixedStep(Engine::kFixedDeltaTime);
}
[[gnu::noinline]] void stepBare(BareWorld& b) {
    b.step();
}

// A fixed number of steps, so both worlds walk the same trajectory in every run (and a profile
// counts the same work). The two go in turn, the first of each step alternating, so neither
// always finds the caches the other left; the ratio is the median over blocks of steps, so a
// burst of load on a shared machine moves a block or two, not the figure.
constexpr int kVsSteps = 2000;
constexpr int kVsBlock = 100;

void OursVsBare(benchmark::State& state) {
    const bool crowd = state.range(1) != 0, areas = state.range(2) != 0;
    Scene s(static_cast<int>(state.range(0)), crowd, areas);
    BareWorld bare(s, crowd, areas);
    Walker* walker = s.engine->find("Personaje(Clone)")->getComponent<Walker>();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    double ours = 0, base = 0, blockOurs = 0, blockBare = 0;
    std::vector<double> ratios;
    gHooks = 0;
    long long steps = 0;
    for (auto _ : state) {
        walker->fixedUpdate();
        for (Chaser* c : s.chasers) c->push();
        bare.push();
        double o = 0, b = 0;
        if (steps % 2 == 0) {
            const auto t0 = Clock::now();
            stepOurs(s);
            const auto t1 = Clock::now();
            stepBare(bare);
            const auto t2 = Clock::now();
            o = seconds(t0, t1);
            b = seconds(t1, t2);
        } else {
            const auto t0 = Clock::now();
            stepBare(bare);
            const auto t1 = Clock::now();
            stepOurs(s);
            const auto t2 = Clock::now();
            b = seconds(t0, t1);
            o = seconds(t1, t2);
        }
        ours += o;
        base += b;
        blockOurs += o;
        blockBare += b;
        state.SetIterationTime(o);
        if (++steps % kVsBlock == 0) {
            if (blockBare > 0) ratios.push_back(blockOurs / blockBare);
            blockOurs = blockBare = 0;
        }
    }
    counters(state, s, gHooks, steps);
    double median = 0;
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const std::size_t h = ratios.size() / 2;
        median = ratios.size() % 2 ? ratios[h] : 0.5 * (ratios[h - 1] + ratios[h]);
    }
    state.counters["oursOverBare"] = median;
    state.counters["bareUs"] = steps ? base * 1e6 / static_cast<double>(steps) : 0;
    state.counters["oursUs"] = steps ? ours * 1e6 / static_cast<double>(steps) : 0;
    state.counters["bareContacts"] = static_cast<double>(bare.world.GetContactCount());
}
BENCHMARK(OursVsBare)
    ->UseManualTime()
    ->Iterations(kVsSteps)
    ->ArgNames({"bodies", "crowd", "areas"})
    ->Args({300, 0, 0})
    ->Args({300, 1, 0})
    ->Args({300, 0, 1})
    ->Args({300, 1, 1})
    ->Unit(benchmark::kMicrosecond);

void FixedFrame(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    gHooks = 0;
    long long steps = 0;
    for (auto _ : state) {
        s.engine->runFrame(Engine::kFixedDeltaTime);
        ++steps;
    }
    counters(state, s, gHooks, steps);
}
BENCHMARK(FixedFrame)
    ->ArgNames({"bodies", "crowd", "areas"})
    ->Args({300, 0, 1})
    ->Args({300, 1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lapida

BENCHMARK_MAIN();
