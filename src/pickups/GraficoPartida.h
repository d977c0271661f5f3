#pragma once
// The run over time on the results screen: points (gold) and enemies alive (red) per second of
// play, each line scaled to its own highest value, drawn inside the object's rectangle over a
// dim panel with a base line.
#include <vector>

#include "platform/ui/Graphic.h"

namespace lapida {

class GraficoPartida : public Graphic {
public:
    Color colorPuntos{1.0f, 0.8f, 0.25f, 1};
    Color colorEnemigos{0.9f, 0.3f, 0.3f, 1};
    Color colorFondo{0, 0, 0, 0.35f};

    void setMuestras(std::vector<int> puntos, std::vector<int> enemigos);
    const std::vector<int>& puntos() const { return puntos_; }
    const std::vector<int>& enemigos() const { return enemigos_; }

    void draw(Painter& p, const UiRect& canvasRect, const UiXform& xform) override;

private:
    std::vector<int> puntos_, enemigos_;
};

}  // namespace lapida
