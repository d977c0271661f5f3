/*
 * Gives game code one interface to a body that may or may not be in the 2D world. Enabling and
 * disabling register and unregister it with the world, and the setters store a field first, then
 * have the world apply it if a record exists. Velocities go to the Box2D body while there is one
 * and to the kept members otherwise. Pose reads choose between transform and body.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/detail/BodyRecord.h"

namespace lapida {

using physics_detail::BodyRecord;
using physics_detail::fromB2;
using physics_detail::toB2;

Rigidbody2D::~Rigidbody2D() {
    if (rec_ && world_) world_->removeRigidbody(this, true);
}

void Rigidbody2D::onEnable() {
    // A body that already has a record is not registered a second time.
    if (rec_) return;
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->addRigidbody(this);
}

void Rigidbody2D::onDisable() {
    if (rec_ && world_) world_->removeRigidbody(this, false);
}

void Rigidbody2D::setBodyType(BodyType t) {
    bodyType = t;
    if (rec_) world_->applyRigidbody(this);
}
void Rigidbody2D::setMass(float m) {
    mass = m;
    if (rec_) world_->applyRigidbody(this);
}
void Rigidbody2D::setLinearDrag(float d) {
    linearDrag = d;
    if (rec_) world_->applyRigidbody(this);
}
void Rigidbody2D::setAngularDrag(float d) {
    angularDrag = d;
    if (rec_) world_->applyRigidbody(this);
}
void Rigidbody2D::setFreezeRotation(bool f) {
    freezeRotation = f;
    if (rec_) world_->applyRigidbody(this);
}

Vec2 Rigidbody2D::velocity() const { return body_ ? fromB2(body_->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::setVelocity(Vec2 v) {
    if (body_) {
        body_->SetLinearVelocity(toB2(v));
    } else {
        velocity_ = v;
    }
}

void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
    // Unlike a velocity, a force given while out of the world is dropped, not kept for the return.
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Force) {
        // The `true` wakes a sleeping body, which would otherwise ignore the force.
        body_->ApplyForceToCenter(toB2(force), true);
    } else {
        body_->ApplyLinearImpulseToCenter(toB2(force), true);
    }
}

float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_; }

void Rigidbody2D::setAngularVelocity(float degPerSecond) {
    if (freezeRotation) degPerSecond = 0;
    if (body_) {
        body_->SetAngularVelocity(degPerSecond * kDeg2Rad);
    } else {
        angularVelocity_ = degPerSecond;
    }
}

Vec2 Rigidbody2D::position() const {
    const Vec2 tp = transform().position().xy();
    if (!body_) return tp;
    const auto* rec = static_cast<const BodyRecord*>(rec_);
    // Exact comparison with the pose noted at the last sync: if that was x = 3 and code has since
    // set 5, the answer is 5 though the body is still at 3.
    if (tp.x != rec->tfPos.x || tp.y != rec->tfPos.y) return tp;
    return fromB2(body_->GetPosition());
}

float Rigidbody2D::rotation() const {
    const float tr = transform().rotation();
    if (!body_) return tr;
    const auto* rec = static_cast<const BodyRecord*>(rec_);
    if (tr != rec->tfRot) return tr;
    return body_->GetAngle() * kRad2Deg;
}

void Rigidbody2D::movePosition(Vec2 p) {
    // A second call before the step replaces the first target.
    pendingMove_ = p;
    ++physics_detail::fieldWrites;  // the sync before the next step must look at this body
}

}  // namespace lapida
