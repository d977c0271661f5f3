// The start-up scene: the objects that live for the whole launch (the profile, the tuning-table
// fetcher) and the start-up screen: the game's title, the loading bar, and a panel that offers
// Retry and Play offline when the login or a task fails or takes too long.
//
// Objects the bot and tests find by name: "BackendController", "LoadingBar", "PanelFallo" with
// the buttons "Reintentar" and "JugarSinConexion".
#include "content/StartupScene.h"

#include "ads/AdsController.h"
#include "content/AdsStart.h"
#include "content/Bootstrap.h"
#include "content/BugReporterStart.h"
#include "content/TuningTableStart.h"
#include "localization/LocalizedText.h"
#include "online/BackendController.h"
#include "platform/engine/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida::content {

namespace {

constexpr Color kFondo{0.07f, 0.06f, 0.09f, 1};
constexpr Color kTitulo{0.95f, 0.82f, 0.55f, 1};
constexpr Color kPanel{0.14f, 0.09f, 0.11f, 0.96f};
constexpr Vec2 kTamBarra{900, 44};          // wide and low, under the title
constexpr Vec2 kTamPanel{1000, 300};        // over the bar, room for three lines and two buttons
constexpr double kEsperaMaxima = 6;         // seconds before a slow start offers a way out

}  // namespace

void buildStartupScene(Engine& e) {
    if (!e.findObjectOfType<DatosJugador>(true)) createProfile(e, std::nullopt);
    createBugReporter(e);
    if (!AdsController::Instance) createAdsController(e);
    if (!ObtencionDatosTienda::Instance) createTuningTableFetcher(e);
    // The profile saves and loads the ads controller's counter with its user data.
    DatosJugador::adsSeenHook = []() -> int* {
        return AdsController::Instance ? &AdsController::Instance->numberadsSeen : nullptr;
    };

    using ui::Place;
    const bool es = Application::systemLanguage() == SystemLanguage::Spanish;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    ui::makeImage(canvas, "Fondo", Place::fill(), "", kFondo);
    ui::makeText(canvas, "Titulo", Place::centre({0, 110}, {1000, 160}), "Lápida", 120,
                 TextAlign::MiddleCenter, kTitulo);
    GameObject& barra = ui::makeSlider(canvas, "LoadingBar", Place::centre({0, -30}, kTamBarra));
    Slider* slider = barra.getComponent<Slider>();
    slider->interactable = false;  // it shows progress; the player does not drag it

    GameObject& estado = ui::makeLocalizedText(canvas, "Estado", Place::centre({0, -80}, {900, 40}),
                                               "STARTUP_CONNECTING", 24, TextAlign::MiddleCenter, kTitulo,
                                               es ? "Conectando…" : "Connecting…");

    GameObject& panel = ui::makeImage(canvas, "PanelFallo", Place::centre({0, -215}, kTamPanel),
                                      "panel", kPanel);
    GameObject& texto =
        ui::makeText(panel, "Texto", Place::at({0.5f, 1}, {0, -20}, {kTamPanel.x - 60, 140}), "",
                     26, TextAlign::MiddleCenter);
    texto.getComponent<Text>()->setWrap(true);
    GameObject& reintentar = ui::makeButton(
        panel, "Reintentar", Place::at({0.5f, 0}, {-220, 25}, {380, 84}), es ? "Reintentar" : "Retry",
        30);
    GameObject& offline =
        ui::makeButton(panel, "JugarSinConexion", Place::at({0.5f, 0}, {220, 25}, {380, 84}),
                       es ? "Jugar sin conexión" : "Play offline", 30);

    GameObject& o = e.createObject("BackendController");
    auto& bc = o.addComponent<BackendController>();
    bc.loadingBar = slider;
    bc.panelFallo = &panel;
    bc.textoFallo = texto.getComponent<Text>();
    bc.estado = estado.getComponent<LocalizedText>();
    bc.esperaMaxima = kEsperaMaxima;
    BackendController* c = &bc;
    reintentar.getComponent<Button>()->onClick.subscribe(bc, [c] { c->Reintentar(); });
    offline.getComponent<Button>()->onClick.subscribe(bc, [c] { c->JugarSinConexion(); });
    panel.setActive(false);
}

}  // namespace lapida::content
