#include "content/GameOverScene.h"

#include "pickups/puntuacionEscena.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida::content {

namespace {

// Shows the run's numbers and retires the keeper; the results and records of the end of a run
// build on this scene.
class ResultadosSimples : public Component {
public:
    Text* puntos = nullptr;
    Text* tiempo = nullptr;
    void start() override {
        puntuacionEscena* pE = puntuacionEscena::pE;
        if (!pE) return;
        pE->gameEnded = true;
        if (puntos) puntos->setText(std::to_string(pE->puntos));
        if (tiempo) tiempo->setText(std::to_string(static_cast<int>(pE->tiempo)) + " s");
        Engine::get().destroy(&pE->gameObject());
    }
};

}  // namespace

void buildGameOverScene(Engine& e) {
    using ui::Place;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    ui::makeImage(canvas, "Fondo", Place::fill(), "panel");
    ui::makeText(canvas, "Titulo", Place::centre({0, 280}, {900, 90}), "Fin de la partida", 64);
    ui::makeText(canvas, "PuntosEtiqueta", Place::centre({-200, 130}, {400, 70}), "Puntos", 36);
    GameObject& puntos = ui::makeText(canvas, "Puntuacion", Place::centre({200, 130}, {400, 70}), "0", 44);
    ui::makeText(canvas, "TiempoEtiqueta", Place::centre({-200, 40}, {400, 70}), "Tiempo", 36);
    GameObject& tiempo = ui::makeText(canvas, "Tiempo", Place::centre({200, 40}, {400, 70}), "0 s", 44);
    auto& res = canvas.addComponent<ResultadosSimples>();
    res.puntos = puntos.getComponent<Text>();
    res.tiempo = tiempo.getComponent<Text>();

    Button* menu = ui::makeButton(canvas, "BotonMenu", Place::centre({-220, -200}, {380, 90}), "Menú", 34).getComponent<Button>();
    Button* again =
        ui::makeButton(canvas, "BotonReiniciar", Place::centre({220, -200}, {380, 90}), "Otra vez", 34).getComponent<Button>();
    menu->onClick.subscribe(*menu, [] { Engine::get().loadScene("MainMenu"); });
    again->onClick.subscribe(*again, [] {
        // Replays the map the player chose last.
        std::string mapa = Settings::shared().getString("mapaActual", "map1");
        Engine::get().loadScene(mapa == "map2" ? "Mapa2" : mapa == "map3" ? "GameScene" : "Mapa1");
    });
}

}  // namespace lapida::content
