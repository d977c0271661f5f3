#pragma once
// The power-up spawner (on the run's "Controller" object): which items can drop and how often
// follows from the owned upgrades and the tuning table, read once per run; the same rows give
// the strengths it writes into the character. Every `tiempoRefresco` seconds it draws one item
// and drops a copy of its template somewhere on the map away from the character.
#include <functional>
#include <string>
#include <vector>

#include "pickups/ConfiguracionPowerUps.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace lapida {

class generadorPowerUps : public Component {
  public:
    int NUMOBJ = items::NUMOBJ;
    int MAXPOS = 10000;
    /// Item templates by index (shield, clock, three bombs, fuel, medkit, life orb, explosive
    /// ammunition).
    std::vector<Prefab> objetos;
    std::vector<bool> activos = std::vector<bool>(items::NUMOBJ, false);
    std::vector<int> posibilidadesObjetos = std::vector<int>(items::NUMOBJ, 0);
    std::vector<int> posibilidadesAcumuladas;
    float tiempoRefresco = 3;
    int tamMapaX = 10, tamMapaY = 10;
    int distanciaPowerUps = 4;
    /// Drops keep this far from it; the character when the scene leaves it unset.
    Ref<GameObject> jugador;
    int tiempoReloj = 0;
    /// Hands the character (and its weapon) the strengths of this run's configuration; given by
    /// the run, which knows the character, so that the pick-ups need not.
    std::function<void(const ConfiguracionPowerUps&)> entregarAlPersonaje;

    /// Sets itself up at the end of the first frame, once the character's own set-up (which
    /// clears the medkit's full heal) has run: configuration, running sums, then the drops.
    void start() override;

    /// Enables the items of the owned branches and writes weights and strengths. False when a
    /// cell could not be read (logged); what was written before stays.
    bool cargarConfi();
    /// One drop attempt (scheduled by name, "generateObj").
    void generateObj();
    /// The item for the draw `num` over posibilidadesAcumuladas.
    int buscarIndice(int num, int ini, int fin) const;

  private:
    Routine prepararse();
    Vec3 elegirSitio() const;
};

}  // namespace lapida
