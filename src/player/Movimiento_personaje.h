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

/// The camera trails the character smoothly, and never shows past the map's edges: along a
/// side where the map is wider than the view it stops at the edge; where it is narrower the map
/// stays centred (what lies around is the scene's scenery).
class ControladorCamara : public Component {
public:
    float smoothSpeed = 1;
    GameObject* personaje = nullptr;
    Vec3 offset{0, 0, -10};
    /// The map's extent, world units; no limit while min is not below max.
    Vec2 limiteMin{0, 0}, limiteMax{0, 0};
    /// Shakes the view for `segundos`, up to `fuerza` world units off (explosions).
    void sacudir(float fuerza, float segundos);

    void start() override;
    void lateUpdate() override;

    /// `pos` kept inside the limits for the current screen.
    Vec2 limitar(Vec2 pos) const;

private:
    Vec2 seguida_{};  // where the trailing has got to, before the shake
    bool empezado_ = false;
    float sacudida_ = 0, sacudidaTotal_ = 0, fuerza_ = 0;
};

}  // namespace lapida
