#pragma once
// The 2D physics world (Box2D underneath), an engine system: one instance at a time, found by
// components through current(). No gravity.
//
// Each fixed step (after every component's fixedUpdate):
//   1. sync in: transforms changed by code teleport their bodies; changed fields of bodies and
//      colliders (type, mass, shape, trigger flag, object layer, scale) are applied;
//   2. the simulation step;
//   3. sync out: dynamic and moving kinematic bodies write their pose to their transforms;
//   4. contacts: solid contacts and trigger overlaps are compared with the previous step and
//      the hooks run: enter once, stay every step, exit once, to every component of both
//      objects (see Collider2D for who hears a child's contacts) but the physics components
//      themselves. Pairs go in a fixed order (by collider registration), so a run replays the
//      same. An object waiting to be destroyed at the end of the frame hears nothing more.
//
// Moving bodies never sleep, and steps are discrete (no sub-stepping), as a rigid body is by
// default in common engines.
//
// Triggers are overlap tests of our own (a grid over the world, Box2D's shape tests): a trigger
// pair needs a dynamic or kinematic body on at least one side (static against static never
// meets), so bullets moved by position on kinematic bodies meet static walls. Solid contacts
// need a dynamic body on one side, as Box2D has it. Overlaps are tested at the positions after
// the step.
//
// Structure may change at any time, hooks included: a collider or body that leaves the world
// (disabled, deactivated, destroyed) ends its contacts, and each contact it had reported as
// entered gets an exit, told to the sides still active, during the next contact phase (later in
// the same phase when it left during the phase; at once when it is being destroyed, while it
// still exists). Events of this step that involve a collider which has left are dropped.
// Objects made in a hook join the world at once and meet others from the next step.
//
// Not followed: re-parenting an object does not move its colliders to another body; disable
// and enable the collider after setParent when the body it belongs to changes.
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics2D.h"

namespace lapida {

class Collider2D;
class Rigidbody2D;

class PhysicsWorld2D : public EngineSystem {
  public:
    PhysicsWorld2D();
    /// Takes every body and collider out (no hooks run) and leaves the engine's system list.
    ~PhysicsWorld2D() override;
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    /// The live world, or null.
    static PhysicsWorld2D* current();
    /// Makes room now for `bodies` more bodies (and a collider or two each) than the world holds,
    /// so that bringing pooled objects in later allocates nothing.
    void reserve(std::size_t bodies);

    int velocityIterations = 8;
    int positionIterations = 3;

    void fixedStep(float dt) override;
    /// Exits owed when the scene is torn down are dropped: nothing of it is told.
    void sceneUnloading() override;
    /// See Physics2D::raycast.
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask);
    /// See Physics2D::circleCast.
    RaycastHit2D circleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                            std::uint32_t layerMask);
    /// Sync in (step 1 above) without stepping.
    void syncTransforms();

    // Counts for tests and benchmarks.
    std::size_t bodyCount() const;
    std::size_t colliderCount() const;
    /// Collider pairs touching or overlapping as of the last contact phase.
    std::size_t contactCount() const;

    struct Impl;

  private:
    friend struct Collision2D;
    friend class Collider2D;
    friend class Rigidbody2D;
    friend struct Physics2D;
    void addRigidbody(Rigidbody2D* rb);
    /// silent: from a destructor; no exits are owed and nothing is re-attached.
    void removeRigidbody(Rigidbody2D* rb, bool silent);
    void addCollider(Collider2D* c);
    void removeCollider(Collider2D* c, bool silent);
    /// Tells now the exits owed that involve `c`, which is about to be destroyed.
    void flushExitsFor(const Collider2D* c);
    void rebuildCollider(Collider2D* c);
    void applyRigidbody(Rigidbody2D* rb);
    void refilterAll();

    std::unique_ptr<Impl> impl_;
};

}  // namespace lapida
