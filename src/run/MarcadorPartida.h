#pragma once
// The run's readouts beyond the bars: the survival time under the points, the weapon with the
// ammunition or fuel it has left, the time left on the shield and on the clock's freeze, and a
// warning at low health. Each row shows only while it has something to say. Texts are changed
// only when what they show changes.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class CharacController;
class disparo;
class Image;
class Text;
class puntuacionEscena;
class pararTiempo;

class MarcadorPartida : public Component {
  public:
    Text* tiempo = nullptr;
    GameObject* filaArma = nullptr;
    Image* iconoArma = nullptr;
    Text* textoArma = nullptr;
    GameObject* filaEscudo = nullptr;
    Text* textoEscudo = nullptr;
    GameObject* filaReloj = nullptr;
    Text* textoReloj = nullptr;
    GameObject* avisoVida = nullptr;

    /// Below this share of the maximum the warning shows.
    static constexpr float kSaludBaja = 0.3f;

    void update() override;

    /// "m:ss" for a number of seconds.
    static std::string reloj(float segundos);

  private:
    void fila(GameObject* f, Text* t, bool ver, const std::string& texto);

    CharacController* salud_ = nullptr;
    disparo* arma_ = nullptr;
    float buscarReloj_ = 0;
    Ref<pararTiempo> relojActivo_;
    float pulso_ = 0;
};

}  // namespace lapida
