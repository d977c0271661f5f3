#pragma once
// The character's weapon: fires on a timer in the aiming stick's direction while the stick is
// pushed, in one of three modes (normal gun, explosive ammunition, flamethrower). Explosive
// ammunition and fuel come from pick-ups; when either runs out the gun is back to normal.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class Transform;
class Pull;
class GameObject;
class CharacController;
class FixedJoystick;

class disparo : public Component {
  public:
    enum class TipoDisparo : int { Normal = 0, Lanzallamas = 1, Explosiva = 2 };

    /// The aiming stick must be pushed further than this (a length of exactly 0.1 is not aiming).
    static constexpr float kUmbralApuntar = 0.1f;
    /// Where normal bullets leave the gun, in the character's frame: forward, to its right.
    static constexpr Vec2 kBocaCanon{0.3f, -0.13f};

    Transform* personaje = nullptr;
    float tiempo = 0.3f;
    Pull* pull = nullptr;
    TipoDisparo tipoDisparo = TipoDisparo::Normal;
    int maxBalasExplo = 0;
    int balasExplo = 0;
    float combustible = 0;
    int maxCombustible = 0;
    GameObject* Lanzallamas = nullptr;  // the flame, a child of the character (scene)
    CharacController* characterController = nullptr;
    FixedJoystick* joystickDisparo = nullptr;
    float tiempoEntreDisparos = 0.2f;

    void start() override;
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;

    /// Fires one normal bullet from the muzzle.
    void Disparar();
    /// Fires one explosive bullet from the character's centre and uses one up.
    void DisparoExplosivo();
    /// Flamethrower with a full tank.
    void ponerLanzallamas();
    /// Back to the normal gun, flame hidden.
    void quitarLanzallamas();
    /// Explosive ammunition with a full load.
    void ponerDisparoExplosivo();

    /// The aiming rule: a non-zero stick longer than kUmbralApuntar.
    static bool apuntando(Vec2 stick);

  private:
    void mostrarLlama(bool visible);
    bool llamaVisible() const;
    void sonidoLlama(bool encendido);
    bool llamaSonando_ = false;  // this weapon started the flame's looping sound
};

}  // namespace lapida
