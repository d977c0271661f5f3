#pragma once
// A tombstone: while it stands it releases a wave of zombies each time its countdown runs out,
// shown by a bar beside it; when the zombie cap keeps a zombie from coming, its slowing area
// grows instead. The character digs it out by touching it (5 points), which sends it back to
// the pool; a tombstone placed again goes on with the countdown it had left.
#include <any>
#include <string_view>

#include "core/Pooleable.h"
#include "enemies/IniCanvas.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class SpriteRenderer;
class puntuacionEscena;
class GeneracionEnemigos;

class ControladorLapida : public Component, public Pooleable {
  public:
    /// Points for digging a tombstone out.
    static constexpr int kPuntosCavar = 5;
    /// How far below the tombstone its bar hangs.
    static constexpr Vec3 kDesplazamientoBarra{0, 0.6f, 0};
    /// Growth of the slowing area for every zombie the cap keeps back.
    static constexpr float kCrecimientoRalentizacion = 1.1f;

    int idLapida = 0;
    int tiempomin = 8, tiempomax = 15;  ///< wave countdown: whole seconds in [tiempomin, tiempomax)
    int enemigos = 2;                   ///< a wave is enemigos + 1 zombies
    GameObject* pos = nullptr;          ///< the spawn point (a child, scene)
    float contador = 0;
    bool encendido = true;
    GameObject* canvas = nullptr;
    BarraLapidaDatos tempStorage;
    SpriteRenderer* barra = nullptr;  ///< the bar's fill, shortened as the next wave nears
    GameObject* barrala = nullptr;    ///< the bar's object
    puntuacionEscena* puntu = nullptr;
    GeneracionEnemigos* generador = nullptr;
    /// The slowing area: a child tagged "ralentizacion" (scene).
    GameObject* ralentizacion = nullptr;
    /// The slowing area grows no further than this scale (scene). Unbounded, a tombstone left
    /// standing at the zombie cap would compound its area past the map and on to infinity.
    float maxEscalaRalentizacion = 6.0f;

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter2D(Collider2D& other) override;
    void onTriggerStay2D(Collider2D& other) override;
    void onTriggerEnter3D(Collider3D& other) override;
    void onMessage(std::string_view name, const std::any& arg) override;

    /// Draws the countdown and has the canvas make the bar; called once when the pool makes the
    /// tombstone. The bar is known when this returns.
    virtual void crearBarra();
    /// Placed by the pool at `p` (already taken out and active): bar shown, countdown running.
    virtual void salirPull(Vec3 p);
    void TiempoACero() { encendido = false; }
    void Restaurar() { encendido = true; }
    /// Message receiver: the bar the canvas made for this tombstone.
    void EncontrarBarra(GameObject* barraLapida);
    void desactivarBarra();

  private:
    void soltarOleada();
    void cavar(const GameObject& quien, bool conSonido);
    int sortearContador() const;
};

}  // namespace lapida
