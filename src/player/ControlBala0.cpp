#include "player/ControlBala0.h"

#include "run/Pull.h"
#include "enemies/GenericEnemy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/input/FixedJoystick.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/SweptMove.h"

namespace lapida {
namespace {
// A shot stops at the first wall or enemy in its way, however long the frame.
constexpr std::uint32_t kMascaraDisparo = layerBit(layers::Wall) | layerBit(layers::Enemy);
}  // namespace

FixedJoystick* ControlBala0::joystickApuntado() {
    // A shot every fifth of a second must not walk the whole scene each time.
    static Ref<FixedJoystick> cache;
    FixedJoystick* j = cache.get();
    if (!j || !j->isActiveAndEnabled()) {
        j = Engine::get().findObjectOfType<FixedJoystick>();
        cache = j;
    }
    return j;
}

void ControlBala0::inicializar() {
    FixedJoystick* j = joystickApuntado();
    if (!j) {
        Log::error("no hay joystick");
        return;
    }
    const Vec2 d = j->direction().normalized();
    if (d != Vec2{}) direccion = d;
}

void ControlBala0::update() {
    const Vec2 paso = direccion * (velocidad * Time::deltaTime());
    transform().setPosition(Vec3{sweptShotMove(gameObject(), paso, kMascaraDisparo), transform().position().z});
}

void ControlBala0::onTriggerEnter2D(Collider2D& other) {
    if (enLibres) return;  // spent earlier in this step
    GameObject& o = other.gameObject();
    if (o.compareTag("Enemy")) {
        if (auto* e = o.getComponent<GenericEnemy>()) e->entrarPull();
        if (pull) pull->meterPullBala0(this);
    } else if (o.compareTag("pared")) {
        if (pull) pull->meterPullBala0(this);
    }
}

}  // namespace lapida
