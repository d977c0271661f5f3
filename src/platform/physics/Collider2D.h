#pragma once
// 2D colliders: circle, box and polygon; solid or trigger; with an offset in the object's space.
//
// Which body a collider belongs to: the Rigidbody2D on its own object or, failing that, on the
// nearest parent object (as a child's collider joins its parent's body in common engines).
// With none up the chain it gets a static body of its own at its object's transform. A child
// collider on a parent's body moves with that body; moving, turning or scaling the child
// object relative to the body re-shapes the collider before the next step.
//
// Contacts are reported to every component (bar the physics ones) of the collider's own object
// and, when the body belongs to another (parent) object, of that object too: the shield bubble
// (a child of the character) hears its own trigger contacts, and so does the character. Give
// a child its own kinematic Rigidbody2D to keep its contacts to itself.
//
// Shapes follow the object's world scale (circles by the larger of |x| and |y|). A shape too
// small to simulate (a zero scale, a polygon without area) is left out of the world until it
// grows. Fields may be written at any time (applied before the next step); setters apply at
// once. The fields read as their values (a Vec2's members through `->`: `col.offset->x`).
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/WatchedField.h"

class b2Fixture;

namespace lapida {

class PhysicsWorld2D;
class Collider2D;
namespace physics_detail {
struct BodyRecord;
inline void setRecord(Collider2D& c, BodyRecord* rec);
}  // namespace physics_detail
class Rigidbody2D;

/// One convex piece of a collider in its body's frame (what the world turns into a fixture).
struct ShapePiece2D {
    bool circle = false;
    Vec2 center;               ///< circles
    float radius = 0;          ///< circles
    std::vector<Vec2> points;  ///< polygons: 3..8 counter-clockwise points
};

/// Where a collider sits on its body: its object's pose relative to the body, and world scale.
struct ShapeFrame2D {
    Vec2 position;   ///< object origin in the body's frame
    float rotation;  ///< degrees relative to the body
    Vec2 scale;      ///< the object's world scale (x, y)
    bool operator==(const ShapeFrame2D&) const = default;
    /// A point of the object's local space in the body's frame.
    Vec2 apply(Vec2 local) const {
        return position + Vec2{local.x * scale.x, local.y * scale.y}.rotated(rotation);
    }
};

class Collider2D : public Component {
  public:
    WatchedField<bool> isTrigger = false;
    WatchedField<Vec2> offset{};
    WatchedField<float> friction = 0.4f;
    WatchedField<float> bounciness = 0.0f;

    Collider2D() { hearNoContacts2D(); }
    ~Collider2D() override;

    void setIsTrigger(bool t);
    void setOffset(Vec2 o);

    /// The body this collider belongs to, when that body is a Rigidbody2D (null for a collider
    /// with a static body of its own, or one not in the world).
    Rigidbody2D* attachedRigidbody() const;
    /// In the world right now (enabled, active and with a shape big enough).
    bool simulated() const { return !fixtures_.empty(); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    // Contacts are for game components; the world passes these over (see PhysicsWorld2D).
    void onTriggerEnter2D(Collider2D&) final {}
    void onTriggerStay2D(Collider2D&) final {}
    void onTriggerExit2D(Collider2D&) final {}
    void onCollisionEnter2D(const Collision2D&) final {}
    void onCollisionStay2D(const Collision2D&) final {}
    void onCollisionExit2D(const Collision2D&) final {}

    /// The convex pieces of this collider placed by `frame` (for the world; empty when too small).
    virtual void buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const = 0;

  protected:
    /// Call from a setter of a shape parameter: re-shapes a live collider at once.
    void shapeChanged();
    /// Shape parameters changed since the world last built the shape (fields written directly).
    virtual bool paramsDiffer() const = 0;
    virtual void paramsApplied() = 0;

  private:
    friend class PhysicsWorld2D;
    friend void physics_detail::setRecord(Collider2D&, physics_detail::BodyRecord*);
    // What the sync before every step and the contact hooks read sits next to the public fields.
    int layer_ = 0;  // layer the fixtures were filtered with
    bool appliedTrigger_ = false;
    Vec2 appliedOffset_{};
    float appliedFriction_ = 0, appliedBounciness_ = 0;
    std::uint32_t id_ = 0;  // contact identity while registered
    // Of the body it is on, for contact hooks: its rigid body, and that one's object when not
    // this one's.
    Rigidbody2D* rigidbody_ = nullptr;
    GameObject* bodyObject_ = nullptr;
    PhysicsWorld2D* world_ = nullptr;
    void* rec_ = nullptr;  // the record of the body it is on
    bool registered_ = false;
    ShapeFrame2D frame_{};
    std::vector<b2Fixture*> fixtures_;
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;
    std::uint32_t triggerSlot_ = kNoSlot;  // in the world's list of triggers
    std::uint32_t layerSlot_ = kNoSlot;    // in the world's list of its layer
    std::uint32_t movingSlot_ = kNoSlot;   // in the world's list of moving colliders of its layer
    std::vector<std::int32_t> staticProxies_;  // one per fixture, on a static body: the walls' tree
    bool narrow_ = false;  // a trigger that tests its few candidates directly this step
};

class CircleCollider2D : public Collider2D {
  public:
    WatchedField<float> radius = 0.5f;
    void setRadius(float r);
    void buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const override;

  protected:
    bool paramsDiffer() const override { return radius != appliedRadius_; }
    void paramsApplied() override { appliedRadius_ = radius; }

  private:
    float appliedRadius_ = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    WatchedField<Vec2> size = Vec2{1, 1};
    void setSize(Vec2 s);
    void buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const override;

  protected:
    bool paramsDiffer() const override { return size.get() != appliedSize_; }
    void paramsApplied() override { appliedSize_ = size; }

  private:
    Vec2 appliedSize_{};
};

/// Any simple polygon (convex or not, either winding); split into convex pieces for the world.
class PolygonCollider2D : public Collider2D {
  public:
    WatchedField<std::vector<Vec2>> points;
    void setPoints(std::vector<Vec2> p);
    void buildPieces(const ShapeFrame2D& frame, std::vector<ShapePiece2D>& out) const override;

  protected:
    bool paramsDiffer() const override { return points.get() != appliedPoints_; }
    void paramsApplied() override { appliedPoints_ = points; }

  private:
    std::vector<Vec2> appliedPoints_;
};

}  // namespace lapida
