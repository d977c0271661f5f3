#pragma once
// The run's score keeper: points and survival time, shown on the in-play label; it survives into
// "GameOver", where the end-of-run work turns the run into records and coins.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class Text;

class puntuacionEscena : public Component {
public:
    static puntuacionEscena* pE;

    int puntos = 0;
    float tiempo = 0;
    Ref<Text> countText;
    bool gameEnded = false;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void sumarPuntos(int aumento);

private:
    void mostrar();
};

}  // namespace lapida
