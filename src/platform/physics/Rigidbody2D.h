#pragma once
// A body the 2D physics world simulates. Gravity is always zero (the world is seen from above).
//
// The body lives in the world while the component is enabled and its object active; it leaves
// when either stops (velocity is kept for its return) and is rebuilt on activation at the
// object's position. Colliders on the object and on child objects without a rigid body of
// their own belong to it (see Collider2D).
//
// The object's transform and the body are kept in step both ways: before each physics step a
// transform changed by code (its own or a parent's) teleports the body there; after the step
// the positions of dynamic and moving kinematic bodies are written back to the transform.
//
// Fields may be written at any time: the world applies a changed value before the next step;
// the setters apply it at once. The fields read as their values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/WatchedField.h"

class b2Body;

namespace lapida {

enum class BodyType { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

class PhysicsWorld2D;

class Rigidbody2D : public Component {
  public:
    WatchedField<BodyType> bodyType = BodyType::Dynamic;
    WatchedField<float> mass = 1.0f;        ///< kg; dynamic bodies only
    WatchedField<float> linearDrag = 0.0f;  ///< velocity damping per second
    WatchedField<float> angularDrag = 0.05f;
    WatchedField<bool> freezeRotation = false;

    Rigidbody2D() { hearNoContacts2D(); }
    ~Rigidbody2D() override;

    void setBodyType(BodyType t);
    void setMass(float m);
    void setLinearDrag(float d);
    void setAngularDrag(float d);
    void setFreezeRotation(bool f);

    /// World units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    /// Force: accumulated until the next step (units: mass * units / s^2). Impulse: changes the
    /// velocity at once by impulse / mass. Only dynamic bodies respond.
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degPerSecond);
    /// The body's position; the transform's when the game moved the object since the last step
    /// or the body is not in the world.
    Vec2 position() const;
    /// Degrees, as for Transform::rotation.
    float rotation() const;
    /// Moves the body to `p` during the next step as if it travelled there (kinematic bodies
    /// push dynamic ones on the way); the velocity is restored afterwards.
    void movePosition(Vec2 p);
    /// In the world (enabled and active) right now.
    bool simulated() const { return body_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    // Contacts are for game components; the world passes these over (see PhysicsWorld2D).
    void onTriggerEnter2D(Collider2D&) final {}
    void onTriggerStay2D(Collider2D&) final {}
    void onTriggerExit2D(Collider2D&) final {}
    void onCollisionEnter2D(const Collision2D&) final {}
    void onCollisionStay2D(const Collision2D&) final {}
    void onCollisionExit2D(const Collision2D&) final {}

  private:
    friend class PhysicsWorld2D;
    struct Applied {
        BodyType bodyType;
        float mass, linearDrag, angularDrag;
        bool freezeRotation;
        // Bit for bit: the four numbers in two loads a side, and a NaN written by mistake is
        // applied once rather than before every step.
        bool operator==(const Applied& o) const {
            return std::memcmp(this, &o, offsetof(Applied, freezeRotation)) == 0 &&
                   freezeRotation == o.freezeRotation;
        }
    };
    Applied wanted() const { return {bodyType, mass, linearDrag, angularDrag, freezeRotation}; }

    // What the sync before every step reads sits next to the fields it compares them with.
    Applied applied_{};
    std::optional<Vec2> pendingMove_;
    PhysicsWorld2D* world_ = nullptr;
    b2Body* body_ = nullptr;
    void* rec_ = nullptr;  // the world's record of the body
    // Kept while out of the world (and before the first activation).
    Vec2 velocity_{};
    float angularVelocity_ = 0;
};

}  // namespace lapida
