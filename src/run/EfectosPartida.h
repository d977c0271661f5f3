#pragma once
// What the player sees of every hit: a white puff where an enemy dies, its points rising as
// "+N", a flash at the muzzle, a shake of the camera at a blast, a red glow at the screen's edges
// when the character is hurt (and a slow pulse of it at low health), a ring under the hero and a
// short marker where it aims, and arrows at the screen's edge towards shooters out of sight.
// Everything is made once when the run starts and reused, so a crowded fight allocates nothing.
#include <array>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class CharacController;
class ControladorCamara;
class FixedJoystick;
class Image;
class Pull;
class RectTransform;
class SpriteRenderer;
class Text;

class EfectosPartida : public Component {
  public:
    /// The canvas (filling the screen) that holds the points and the edge glow.
    GameObject* lienzo = nullptr;

    void start() override;
    void onDisable() override;
    void lateUpdate() override;

    // The shows themselves (the actors reach them through Feedback).
    void muerte(Vec2 pos, int puntos);
    void disparo(Vec2 boca, float rotacion);
    void explosion(Vec2 pos);

  private:
    struct Nube {
        GameObject* obj = nullptr;
        SpriteRenderer* sr = nullptr;
        float vida = 0;
    };
    struct Puntos {
        GameObject* obj = nullptr;
        RectTransform* rt = nullptr;
        Text* texto = nullptr;
        Vec2 pos{};
        float vida = 0;
    };
    static constexpr int kNubes = 24, kPuntos = 16, kFlechas = 4;
    std::array<Nube, kNubes> nubes_{};
    std::array<Puntos, kPuntos> puntos_{};
    std::array<SpriteRenderer*, kFlechas> flechas_{};
    std::array<Image*, 4> bordes_{};
    int siguienteNube_ = 0, siguientePuntos_ = 0;
    Nube fogonazo_{};
    SpriteRenderer* anillo_ = nullptr;
    SpriteRenderer* mira_ = nullptr;
    float dolor_ = 0, saludAntes_ = -1, pulso_ = 0;
    CharacController* salud_ = nullptr;
    ControladorCamara* camara_ = nullptr;
    FixedJoystick* apuntado_ = nullptr;
    Pull* pull_ = nullptr;
    bool listo_ = false;

    Nube crearNube(const char* nombre, int orden);
    void prepararPersonaje();
    void actualizarNubes(float dt);
    void actualizarPuntos(float dt);
    void actualizarBordes(float dt);
    void actualizarFlechas();
};

}  // namespace lapida
