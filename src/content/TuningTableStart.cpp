/*
 * Sets up the object that fetches the shop's tuning table, together with the hidden banner it can
 * show, and lets a caller wait for the answer. The fetcher holds a plain pointer to the banner's
 * canvas, so both are kept across scene loads. The wait drives the engine itself, frame by frame,
 * until the request is no longer pending or time runs out.
 */
#include "content/TuningTableStart.h"

#include <chrono>
#include <thread>

#include "localization/LocalizedText.h"
#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFactory.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida::content {

namespace {

constexpr int kOrdenAviso = 90;     // over the run's interface, under pause and ads
constexpr Vec2 kTamAviso{900, 76};  // a banner under the bars and the score, clear of both sticks
constexpr float kMargenSuperior = 100;
constexpr Color kFondoAviso{0.12f, 0.07f, 0.09f, 0.88f};  // dark, so the text reads over any floor
constexpr Color kTextoAviso{1.0f, 0.86f, 0.55f, 1.0f};

const char* textoAviso() {
    return Application::systemLanguage() == SystemLanguage::Spanish
               ? "Sin conexión: la tienda y las mejoras usan los últimos valores guardados. El "
                 "juego lo vuelve a intentar solo."
               : "No connection: the shop and upgrades use the last values kept on this device. "
                 "The game keeps trying.";
}

GameObject& crearAviso(Engine& engine) {
    GameObject& canvas = ui::makeCanvas(engine, "WarningInternet", kOrdenAviso);
    GameObject& banda = ui::makeImage(
        canvas, "Banda", ui::Place{{0.5f, 1}, {0, -kMargenSuperior}, kTamAviso, Vec2{0.5f, 1}},
        "panel", kFondoAviso);
    // The text ends at 20 + 740 = 760 of the banner's 900 units, which leaves the right end to the
    // close button.
    ui::makeLocalizedText(
        banda, "Texto",
        ui::Place{{0, 0.5f}, {20, 0}, {kTamAviso.x - 160, kTamAviso.y - 12}, Vec2{0, 0.5f}},
        "BANNER_NO_CONNECTION", 22, TextAlign::MiddleLeft, kTextoAviso, textoAviso());
    GameObject& cerrar =
        ui::makeButton(banda, "Cerrar", ui::Place::at({1, 0.5f}, {-44, 0}, {64, 56}), "X", 26);
    GameObject* raiz = &canvas;
    // Closing hides the canvas and does not destroy it, so the fetcher's pointer stays good and
    // the banner can be shown again.
    cerrar.getComponent<Button>()->onClick.subscribe(canvas, [raiz] { raiz->setActive(false); });
    engine.dontDestroyOnLoad(&canvas);
    canvas.setActive(false);
    return canvas;
}

}  // namespace

GameObject& createTuningTableFetcher(Engine& engine, std::string direccion) {
    GameObject& o = engine.createObject("ObtencionDatosTienda");
    auto& fetcher = o.addComponent<ObtencionDatosTienda>();
    fetcher.direccion = std::move(direccion);
    fetcher.warningInternet = &crearAviso(engine);
    engine.dontDestroyOnLoad(&o);
    return o;
}

bool waitForTuningTable(Engine& engine, GameObject& fetcher, double maxRealSeconds) {
    Ref<ObtencionDatosTienda> t = fetcher.getComponent<ObtencionDatosTienda>();
    const auto limite =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
    for (;;) {
        engine.runFrame(0);
        // Checked after a frame and before the clock, so an answer that arrives in the last frame
        // still counts. True means just that nothing is pending: a failed fetch or a destroyed
        // fetcher gives it too.
        if (!t || t->estado() != ObtencionDatosTienda::Estado::Pidiendo) return true;
        if (std::chrono::steady_clock::now() >= limite) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Log::warning("La tabla de la tienda no ha llegado; la partida empieza sin ella");
    return false;
}

}  // namespace lapida::content
