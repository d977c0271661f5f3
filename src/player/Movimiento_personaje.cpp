/*
 * Moves the character from the two sticks and makes the camera trail it. Each frame the
 * character's update settles the dash cooldown, looks for a dash request, turns the body, advances
 * a running dash, recharges charges and last walks by position. The walk sets the position
 * directly while a dash pushes the rigid body, so both can act in the same frame. The camera keeps
 * its trailed point apart from the shaken one it shows.
 */
#include "player/Movimiento_personaje.h"

#include <cmath>

#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/SweptMove.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"

namespace lapida {

void Movimiento_personaje::start() {
    activo = true;
    tiempoActual = 0;
    velocidadInicial = velocidad;
    // Half the walking speed set in the scene: 5 gives 2.5. Both speeds are kept so that leaving a
    // slowing area can restore the first.
    velocidadRalentizado = velocidad * 0.5f;
    rb = getComponent<Rigidbody2D>();
    if (rb) arrastre = rb->linearDrag;
    if (auto* c = getComponent<CircleCollider2D>()) radioCuerpo = c->radius;
    contadorDashes = 3;
    coolDownDashes = 4;
    coolDownDashesMax = 4;
    if (GameObject* b = Engine::get().find("BarraDashes")) barraDashes = b->getComponent<Image>();
    if (joystickMovObj) joysticMov = joystickMovObj->getComponent<DynamicJoystick>();
    if (joystickDisObj) joystickDisparo = joystickDisObj->getComponent<FixedJoystick>();
    lastMoveJoys = {};
    puedoDash = true;
}

void Movimiento_personaje::update() {
    if (!activo) return;
    const float dt = Time::deltaTime();
    const Vec2 a = joystickDisparo ? joystickDisparo->direction() : Vec2{};
    const Vec2 m = joysticMov ? joysticMov->direction() : Vec2{};
    const Vec2 zero{};

    if (tiempoActual <= 0) puedoDash = true;
    else tiempoActual -= dt;

    // lastMoveJoys still holds the previous frame's aim here, so a dash needs two frames in a row
    // without aiming. The frame in which the aiming stick returns to zero does not start one.
    if (puedoDash && a == zero && lastMoveJoys == zero && Input::touchCount() >= 2) {
        prueba = true;
        actualizarBarraDashes();
    }

    // Aiming wins over walking for the facing. With both sticks at rest the last rotation stays.
    if (a != zero) {
        transform().setRotation(RotateZombie::facingAngle(a));
        lastMoveJoys = a;
    } else {
        if (m != zero) transform().setRotation(RotateZombie::facingAngle(m));
        lastMoveJoys = zero;
    }

    if (prueba) {
        if (contadorDashes <= 0) prueba = false;
        else dash(m, dt);
    }

    // Charges come back one at a time, and the timer runs only below three. With 4 seconds per
    // charge, going from none to three takes about 12 seconds.
    if (contadorDashes <= 2) {
        coolDownDashes -= dt;
        if (coolDownDashes <= 0) {
            contadorDashes += 1;
            coolDownDashes = coolDownDashesMax;
            actualizarBarraDashes();
        }
    }

    // Walked by position; a long frame must not carry the character through a wall.
    const Vec2 p = transform().position().xy();
    const Vec2 paso{m.x * velocidad * dt, m.y * velocidad * dt};
    const Vec2 destino = radioCuerpo > 0
                             ? sweptMove(p, paso, radioCuerpo * 0.9f, layerBit(layers::Wall), SweepEnd::Slide)
                             : p + paso;
    // Without a body radius the step is taken with no wall check. Depth is put back to 0 on every
    // frame.
    transform().setPosition(Vec3{destino, 0.0f});

    if (anim) anim->setBool("andar", m != zero);
}

// Called once per frame while prueba is set. It pushes until tiempoDash runs out, and the next
// call closes the dash: with frames of 0.04 s, 0.1 falls to 0.06, 0.02 and -0.02, so three calls
// push and the fourth ends it. The charge is spent at that end, not at the start.
void Movimiento_personaje::dash(Vec2 m, float dt) {
    if (tiempoDash > 0) {
        tiempoDash -= dt;
        // The body's drag (what stops a bump) would eat the push; it is off while dashing.
        if (rb) rb->linearDrag = 0;
        dashB(m, dt);
    } else {
        if (rb) {
            // Clears what is left of the push before the drag returns, so the character does not
            // glide on after the dash.
            rb->setVelocity({});
            rb->linearDrag = arrastre;
        }
        contadorDashes -= 1;
        actualizarBarraDashes();
        puedoDash = false;
        prueba = false;
        tiempoDash = 0.1f;
        tiempoActual = tiempoEntreDashes;
    }
}

// Scaling each impulse by the frame time keeps the total push roughly equal at different frame
// rates.
void Movimiento_personaje::dashB(Vec2 m, float dt) {
    if (rb) rb->addForce({velocidadDash * dt * m.x, velocidadDash * dt * m.y}, ForceMode2D::Impulse);
}

void Movimiento_personaje::actualizarBarraDashes() {
    if (!barraDashes) return;
    float sx;
    switch (contadorDashes) {
        case 1: sx = 1.0f / 3.0f; break;
        case 2: sx = 2.0f / 3.0f; break;
        case 3: sx = 1.0f; break;
        // More than three charges leave the bar as it is; zero or fewer empty it.
        default:
            if (contadorDashes > 3) return;
            sx = 0.0f;
    }
    Transform& t = barraDashes->transform();
    t.setLocalScale({sx, 1.0f, t.localScale().z});
}

// Only the walking speed changes here; the dash push uses velocidadDash and is not slowed.
void Movimiento_personaje::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("ralentizacion")) velocidad = velocidadRalentizado;
}

void Movimiento_personaje::onTriggerExit2D(Collider2D& other) {
    if (other.gameObject().compareTag("ralentizacion")) velocidad = velocidadInicial;
}

// The character must already exist under this name, otherwise lateUpdate leaves the camera where
// it is.
void ControladorCamara::start() { personaje = Engine::get().find("Personaje(Clone)"); }

Vec2 ControladorCamara::limitar(Vec2 pos) const {
    const Camera* cam = getComponent<Camera>();
    if (!cam || !(limiteMin.x < limiteMax.x) || !(limiteMin.y < limiteMax.y)) return pos;
    const WorldRect v = cam->viewRectAt(pos);
    // Works on one axis: a map from 0 to 20 with a view 8 wide keeps the centre between 4 and 16,
    // while a map from 0 to 6 fixes it at 3.
    auto eje = [](float p, float vmin, float vmax, float lmin, float lmax) {
        const float medio = (vmax - vmin) / 2;
        if (lmax - lmin <= vmax - vmin) return (lmin + lmax) / 2;
        return std::clamp(p, lmin + medio, lmax - medio);
    };
    return {eje(pos.x, v.minX, v.maxX, limiteMin.x, limiteMax.x),
            eje(pos.y, v.minY, v.maxY, limiteMin.y, limiteMax.y)};
}

void ControladorCamara::sacudir(float fuerza, float segundos) {
    // A new shake replaces the current one unless it is weaker than what remains. A shake of 0.5
    // with half its time left counts as 0.25, so 0.2 is ignored and 0.3 takes over.
    if (fuerza < fuerza_ * (sacudida_ / std::max(1e-4f, sacudidaTotal_))) return;
    fuerza_ = fuerza;
    sacudida_ = sacudidaTotal_ = segundos;
}

void ControladorCamara::lateUpdate() {
    if (!personaje) return;
    const Vec3 target = personaje->transform().position() + offset;
    const Vec3 cur = transform().position();
    if (!empezado_) {
        seguida_ = cur.xy();
        empezado_ = true;
    }
    const float t = mathf::clamp01(smoothSpeed * Time::deltaTime());
    // The limits apply to the trailed point, and the shake is added to a copy, so the wobble does
    // not feed into the next frame's trailing.
    seguida_ = limitar(seguida_ + (target.xy() - seguida_) * t);
    Vec2 pos = seguida_;
    if (sacudida_ > 0) {
        sacudida_ -= Time::deltaTime();
        const float f = fuerza_ * std::max(0.0f, sacudida_) / std::max(1e-4f, sacudidaTotal_);
        // A wobble of its own, not the run's random numbers: the look must not change the game.
        pos += Vec2{std::sin(sacudida_ * 91.0f), std::cos(sacudida_ * 73.0f)} * f;
    }
    transform().setPosition(Vec3{pos, cur.z + (target.z - cur.z) * t});
}

}  // namespace lapida
