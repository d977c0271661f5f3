#include "content/TuningTableStart.h"

#include "platform/engine/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFactory.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida::content {

namespace {

constexpr int kOrdenAviso = 90;     // over the run's interface, under pause and ads
constexpr Vec2 kTamAviso{980, 76};  // a banner across the top, clear of both sticks
constexpr float kMargenSuperior = 14;
constexpr Color kFondoAviso{0.12f, 0.07f, 0.09f, 0.88f};  // dark, so the text reads over any floor
constexpr Color kTextoAviso{1.0f, 0.86f, 0.55f, 1.0f};

const char* textoAviso() {
    return Application::systemLanguage() == SystemLanguage::Spanish
               ? "Sin conexión: no se pudieron cargar la tienda ni las mejoras. Revisa la red y "
                 "vuelve a abrir el juego."
               : "No connection: the shop and upgrades could not be loaded. Check the network and "
                 "restart the game.";
}

GameObject& crearAviso(Engine& engine) {
    GameObject& canvas = ui::makeCanvas(engine, "WarningInternet", kOrdenAviso);
    GameObject& banda = ui::makeImage(
        canvas, "Banda", ui::Place{{0.5f, 1}, {0, -kMargenSuperior}, kTamAviso, Vec2{0.5f, 1}},
        "panel", kFondoAviso);
    ui::makeText(
        banda, "Texto",
        ui::Place{{0, 0.5f}, {20, 0}, {kTamAviso.x - 120, kTamAviso.y - 12}, Vec2{0, 0.5f}},
        textoAviso(), 22, TextAlign::MiddleLeft, kTextoAviso);
    GameObject& cerrar =
        ui::makeButton(banda, "Cerrar", ui::Place::at({1, 0.5f}, {-44, 0}, {64, 56}), "X", 26);
    GameObject* raiz = &canvas;
    cerrar.getComponent<Button>()->onClick.subscribe(canvas, [raiz] { raiz->setActive(false); });
    engine.dontDestroyOnLoad(&canvas);
    canvas.setActive(false);
    return canvas;
}

// Holds a direct scene start back until the table has settled.
class EsperaTabla : public Component {
  public:
    std::string escena;
    void update() override {
        const ObtencionDatosTienda* t = ObtencionDatosTienda::Instance;
        if (t && t->estado() == ObtencionDatosTienda::Estado::Pidiendo) return;
        Engine::get().loadScene(escena);
        Engine::get().destroy(&gameObject());
    }
};

}  // namespace

GameObject& createTuningTableFetcher(Engine& engine, std::string direccion) {
    GameObject& o = engine.createObject("ObtencionDatosTienda");
    auto& fetcher = o.addComponent<ObtencionDatosTienda>();
    fetcher.direccion = std::move(direccion);
    fetcher.warningInternet = &crearAviso(engine);
    engine.dontDestroyOnLoad(&o);
    return o;
}

void loadSceneWhenTableSettles(Engine& engine, std::string scene) {
    GameObject& o = engine.createObject("EsperaTabla");
    engine.dontDestroyOnLoad(&o);
    o.addComponent<EsperaTabla>().escena = std::move(scene);
}

}  // namespace lapida::content
