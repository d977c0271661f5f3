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
// Counters: bodies, colliders, contacts (touching or overlapping pairs) and hooks per step.
// Target: a step of 300 bodies within 0.5 ms.
#include <benchmark/benchmark.h>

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
        transform().setPosition(Vec2{-5.0f + 4.0f * std::cos(t * 0.5f), -5.0f + 3.0f * std::sin(t * 0.5f)});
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
            const Vec2 p{rnd.range(map.walkBounds.min.x, map.walkBounds.max.x), rnd.range(map.walkBounds.min.y, map.walkBounds.max.y)};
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
    state.counters["hooks/step"] = steps ? static_cast<double>(hooks) / static_cast<double>(steps) : 0;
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
