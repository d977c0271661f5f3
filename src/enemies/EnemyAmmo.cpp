#include "enemies/EnemyAmmo.h"

#include "run/Pull.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/SweptMove.h"

namespace lapida {

void EnemyAmmo::setDir(Vec2 dir) {
    direccion = dir;
    inicio_ = transform().position();
}

void EnemyAmmo::entrarPull() {
    if (pull) pull->meterPullBalaEnemiga(this);
}

void EnemyAmmo::update() {
    step = velocidad * Time::deltaTime();
    // Stops at the first wall or at the character in its way: a long frame must not carry the
    // bullet through either.
    const Vec2 destino = sweptShotMove(gameObject(), direccion * step,
                                           layerBit(layers::Wall) | layerBit(layers::Player));
    transform().setPosition(Vec3{destino, transform().position().z});
}

void EnemyAmmo::onTriggerEnter2D(Collider2D& other) {
    const GameObject& o = other.gameObject();
    // The character's side handles its own hit; other enemies and the character's shots are
    // flown through.
    if (o.compareTag("Enemy") || o.compareTag("Player") || o.compareTag("weapon")) return;
    entrarPull();
}

void EnemyAmmo::onCollisionEnter2D(const Collision2D& c) {
    if (!c.gameObject) return;
    if (c.gameObject->compareTag("Enemy") || c.gameObject->compareTag("Player")) return;
    entrarPull();
}

}  // namespace lapida
