/*
 * Gtest builds a new fixture for each test, so each starts with its own engine driving a 2D and a
 * 3D world. Objects made through the fixture carry a listener, and the contact hooks called during
 * a step append strings to one list they all share. A test builds its objects, steps the engine,
 * then drains the list and compares it.
 */
#pragma once
// Shared by the physics tests: an engine with both worlds, and a component that writes down
// every contact hook it hears as "<own object>.<hook>:<other object>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/physics/Rigidbody2D.h"

namespace lapida::physics_test {

class ContactLog : public Component {
public:
    explicit ContactLog(std::vector<std::string>* out) : out_(out) {}
    void onTriggerEnter2D(Collider2D& o) override { put("triggerEnter", o.gameObject()); }
    void onTriggerStay2D(Collider2D& o) override { put("triggerStay", o.gameObject()); }
    void onTriggerExit2D(Collider2D& o) override { put("triggerExit", o.gameObject()); }
    void onCollisionEnter2D(const Collision2D& c) override { put("collisionEnter", *c.gameObject); }
    void onCollisionStay2D(const Collision2D& c) override { put("collisionStay", *c.gameObject); }
    void onCollisionExit2D(const Collision2D& c) override { put("collisionExit", *c.gameObject); }
    // The 3D entries have a prefix of their own, so one list can hold contacts from both worlds.
    void onTriggerEnter3D(Collider3D& o) override { put("trigger3DEnter", o.gameObject()); }
    void onTriggerStay3D(Collider3D& o) override { put("trigger3DStay", o.gameObject()); }
    void onTriggerExit3D(Collider3D& o) override { put("trigger3DExit", o.gameObject()); }

private:
    void put(const char* what, const GameObject& other) {
        // With a log on both objects one contact leaves two entries, such as
        // "Hero.trigger3DEnter:Lapida0" and "Lapida0.trigger3DEnter:Hero".
        out_->push_back(gameObject().name() + "." + what + ":" + other.name());
    }
    std::vector<std::string>* out_;
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        // The layer matrix outlives the fixture, so a pair ignored by one test would stay ignored
        // in the next.
        Physics2D::resetCollisionMatrix();
        engine.addSystem(&world);
        engine.addSystem(&world3d);
    }
    ~PhysicsTest() override {
        Physics2D::resetCollisionMatrix();
        Log::setConsoleEnabled(true);
    }

    /// One frame of exactly one fixed step.
    void step(int n = 1) {
        // Ten steps make 0.2 s, so a body at speed 1 moves 0.2.
        for (int i = 0; i < n; ++i) engine.runFrame(Engine::kFixedDeltaTime);
    }
    /// Takes what the logs heard since the last call.
    std::vector<std::string> heard() {
        std::vector<std::string> out;
        // Swapping empties events but keeps the vector in place, so the pointers held by the logs
        // stay valid.
        out.swap(events);
        return out;
    }
    GameObject& object(const char* name, Vec2 at, int layer = 0) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        o.setLayer(layer);
        o.addComponent<ContactLog>(&events);
        return o;
    }
    template <class C>
    C& collider(GameObject& o, bool trigger) {
        C& c = o.addComponent<C>();
        c.setIsTrigger(trigger);
        return c;
    }
    // A collider whose object never gets this call stays on a static body.
    Rigidbody2D& body(GameObject& o, BodyType type) {
        Rigidbody2D& rb = o.addComponent<Rigidbody2D>();
        rb.setBodyType(type);
        return rb;
    }

    Engine engine{1};
    PhysicsWorld2D world;
    PhysicsWorld3D world3d;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

}  // namespace lapida::physics_test
