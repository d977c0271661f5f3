#pragma once
// The character's movement: walks under the movement stick, faces where it aims (or walks),
// dashes with a second finger on up to three charges, slows in slowing areas.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class Rigidbody2D;
class Animator;
class GameObject;
class DynamicJoystick;
class FixedJoystick;
class Image;

class Movimiento_personaje : public Component {
public:
    Rigidbody2D* rb = nullptr;
    Animator* anim = nullptr;
    GameObject* joystickMovObj = nullptr;
    GameObject* joystickDisObj = nullptr;
    DynamicJoystick* joysticMov = nullptr;
    FixedJoystick* joystickDisparo = nullptr;
    float velocidadInicial = 0;
    float velocidad = 5;
    float velocidadRalentizado = 0;
    bool activo = true;
    float velocidadDash = 100;
    Vec2 lastMoveJoys{};
    float tiempoEntreDashes = 0.5f;
    float tiempoActual = 0;
    bool puedoDash = true;
    int contadorDashes = 3;
    float coolDownDashes = 4;
    float coolDownDashesMax = 4;
    bool prueba = false;
    float tiempoDash = 0.1f;
    Image* barraDashes = nullptr;
    /// The body's drag outside a dash (taken at start).
    float arrastre = 0;
    /// The body's radius, for walking without passing walls (taken at start; 0 = no body).
    float radioCuerpo = 0;

    void start() override;
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;
    void onTriggerExit2D(Collider2D& other) override;

    void dash(Vec2 m, float dt);
    void dashB(Vec2 m, float dt);
    void actualizarBarraDashes();
};

/// The camera trails the character smoothly.
class ControladorCamara : public Component {
public:
    float smoothSpeed = 1;
    GameObject* personaje = nullptr;
    Vec3 offset{0, 0, -10};

    void start() override;
    void lateUpdate() override;
};

}  // namespace lapida
