#pragma once
// The run's score keeper: points and survival time, shown on the in-play label; it survives into
// "GameOver", where it submits a beaten record, pays the coins into the profile, fills in the
// results and then removes itself.
#include <functional>
#include <optional>
#include <vector>

#include "core/MapaPartida.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class Text;

class puntuacionEscena : public Component {
public:
    static puntuacionEscena* pE;

    // Play.
    int puntos = 0;
    float tiempo = 0;
    Ref<Text> countText;
    bool gameEnded = false;

    // End of the run.
    /// The map of this run (from the scene it was made in); none outside a map scene.
    std::optional<Mapa> mapa;
    bool dataLoaded = false;
    static constexpr int PUNTUACION_EXTRA_PRIMERA_VEZ = 350;
    /// The run beat the stored record of its map (the results say so).
    bool nuevoRecord = false;

    // The run over time, for the results' chart: one sample per second of play.
    static constexpr std::size_t kMuestrasReservadas = 3600;  // an hour
    std::vector<int> muestrasPuntos;
    std::vector<int> muestrasEnemigos;
    /// Enemies alive right now; set by the run's scene (the pools are a floor above).
    std::function<int()> contarEnemigos;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onSceneLoaded(const SceneInfo& scene) override;

    void sumarPuntos(int aumento);
    /// Fills in the results of "GameOver" at the end of the frame it starts in.
    Routine LoadPuntuation(int time);

private:
  /// The replay of the run that just ended, base64, when the recorder holds it.
  std::string replayDeLaPartida() const;
  void mostrar();
  void muestrear();
};

}  // namespace lapida
