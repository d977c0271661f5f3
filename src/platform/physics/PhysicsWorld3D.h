#pragma once
// The 3D collision world, an engine system: one instance at a time, found through current().
//
// Each fixed step it looks for overlapping collider pairs where at least one side is a trigger
// and at least one is not static, compares them with the previous step and tells every
// component of both objects onTriggerEnter3D once, onTriggerStay3D every step and
// onTriggerExit3D once, in a fixed order (by registration). The layer matrix of Physics2D
// applies here too. As in the 2D world, a collider that leaves (disabled, deactivated,
// destroyed) owes an exit for each pair it had entered, told during the next step's delivery
// (or at once when it is being destroyed); events of a step that involve a collider that has
// left are dropped.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Physics3D.h"

namespace lapida {

class Collider3D;

class PhysicsWorld3D : public EngineSystem {
public:
    PhysicsWorld3D();
    ~PhysicsWorld3D() override;
    PhysicsWorld3D(const PhysicsWorld3D&) = delete;
    PhysicsWorld3D& operator=(const PhysicsWorld3D&) = delete;

    static PhysicsWorld3D* current();

    void fixedStep(float dt) override;
    void sceneUnloading() override;
    /// See Physics3D::raycast.
    bool raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit3D* hit, std::uint32_t layerMask) const;

    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t contactCount() const { return touching_.size(); }

private:
    friend class Collider3D;
    struct Pair {
        std::uint64_t key = 0;
        Collider3D* a = nullptr;
        Collider3D* b = nullptr;
        bool entered = false;
    };
    struct Pending {
        Ref<Collider3D> a, b;
    };
    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Kind kind;
        Pair pair;
    };

    void add(Collider3D* c);
    void remove(Collider3D* c, bool silent);
    void flushExitsFor(const Collider3D* c);
    void flush(const Collider3D* only);
    void tell(Kind kind, Collider3D* a, Collider3D* b);

    std::vector<Collider3D*> colliders_;  // registration order
    std::uint32_t nextId_ = 0;
    std::vector<Pair> touching_;  // sorted by key
    std::vector<Pending> pending_;
    bool unloading_ = false;
    // Working lists of fixedStep and flush, kept so that a step allocates nothing in steady state.
    std::vector<WorldShape3D> shapes_;
    std::vector<Pair> nextTouching_;  // this step's pairs; after the swap, last step's
    std::vector<Event> events_;
    std::vector<Pending> flushBatch_;  // the outermost flush's batch
    int flushDepth_ = 0;
};

}  // namespace lapida
