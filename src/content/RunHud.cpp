/*
 * Builds the whole play interface of a run on one canvas and returns pointers to the parts that
 * other code has to reach. Widgets are made from the top of the screen down, then the hints, the
 * two sticks and the revive panel; the components added on the way receive pointers to the widgets
 * they drive. The low-health warning, the countdown rows and the revive panel start inactive, so a
 * run opens without them. Binding the revive controls is a separate second step, because the run
 * controller is itself set up from the pointers returned by the first.
 */
#include "content/RunHud.h"

#include "content/RunTemplates.h"
#include "content/RunValues.h"
#include "run/ControladorNivel1.h"
#include "enemies/IniCanvas.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/input/JoystickFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "localization/LocalizedText.h"
#include "run/MarcadorPartida.h"
#include "run/PanelRevivir.h"
#include "run/PistasPrimeraPartida.h"

namespace lapida::content {

using ui::Place;

namespace {
const Color kPlaca{0.04f, 0.05f, 0.08f, 0.78f};
const Color kRojoAviso{1, 0.3f, 0.28f, 1};
}  // namespace

// The returned struct holds plain pointers into scene objects and owns none of them, so it is good
// only while the canvas and its children exist.
RunHud buildRunHud(Engine& e) {
    RunHud hud;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    // Corners at the real screen edges, however wide or tall the screen.
    canvas.getComponent<Canvas>()->fillScreen = true;
    hud.canvas = &canvas;

    // Health bar: the fill is made by the canvas set-up under this holder.
    GameObject& holder = ui::makeImage(canvas, "HealthbarHolder", Place{{0, 1}, {24, -20}, {306, 32}, Vec2{0, 1}},
                                       "healthbar_back");
    // The holder is 306 by 32 and this rect 300 by 26, set 3 in from the left and centred in
    // height, which leaves a frame of 3 units on every side. The size is repeated in
    // healthbarTemplate, so change both together.
    GameObject& fillAnchor = ui::makeRect(holder, "HealthbarFill", Place{{0, 0.5f}, {3, 0}, {300, 26}, Vec2{0, 0.5f}});
    auto& ini = canvas.addComponent<IniCanvas>();
    ini.barra = healthbarTemplate();
    ini.pos = &fillAnchor;

    ui::makeImage(canvas, "IconoDash", Place{{0, 1}, {24, -54}, {26, 26}, Vec2{0, 1}}, "icon_dash");
    GameObject& dashBack = ui::makeImage(canvas, "BarraDashesFondo", Place{{0, 1}, {56, -58}, {206, 18}, Vec2{0, 1}},
                                         "dashbar_back");
    // Same 3-unit frame as the health bar: 200 by 12 inside 206 by 18.
    ui::makeImage(dashBack, "BarraDashes", Place{{0, 0.5f}, {3, 0}, {200, 12}, Vec2{0, 0.5f}}, "dashbar_fill");
    GameObject& aviso = ui::makeLocalizedText(canvas, "AvisoVidaBaja", Place{{0, 1}, {24, -86}, {300, 34}, Vec2{0, 1}},
                                              "RUN_HUD_LOW_HEALTH", 28, TextAlign::MiddleLeft, kRojoAviso,
                                              "¡VIDA BAJA!");
    aviso.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    aviso.setActive(false);

    // Points on a dark plate, readable on white tiles and dark floors alike; the time under them.
    GameObject& placa = ui::makeImage(canvas, "PlacaPuntos", Place{{0.5f, 1}, {0, -8}, {280, 96}, Vec2{0.5f, 1}},
                                      "white", kPlaca);
    // The plate is a backdrop only, so it stays out of touch hits.
    placa.getComponent<Image>()->raycastTarget = false;
    ui::makeImage(placa, "IconoPuntos", Place{{0, 1}, {16, -10}, {44, 44}, Vec2{0, 1}}, "icon_points");
    // The icon ends at 16 + 44 = 60, so the digits start 10 units after it and end at 270, inside
    // the 280-wide plate.
    GameObject& score = ui::makeText(placa, "PuntosTexto", Place{{0, 1}, {70, -6}, {200, 52}, Vec2{0, 1}}, "0", 40,
                                     TextAlign::MiddleLeft);
    hud.score = score.getComponent<Text>();
    hud.score->setFontStyle(FontStyle::Bold);
    GameObject& tiempo = ui::makeText(placa, "TiempoTexto", Place{{0.5f, 0}, {0, 6}, {260, 32}, Vec2{0.5f, 0}},
                                      "0:00", 26, TextAlign::MiddleCenter, Color{0.85f, 0.9f, 1, 1});

    auto& marcador = canvas.addComponent<MarcadorPartida>();
    marcador.tiempo = tiempo.getComponent<Text>();
    marcador.avisoVida = &aviso;
    // What is running out, one row each under the bars: weapon, shield, clock.
    auto fila = [&](const char* nombre, float y, const char* icono, Text*& texto, Image** imagen) -> GameObject& {
        GameObject& f = ui::makeImage(canvas, nombre, Place{{0, 1}, {24, y}, {150, 44}, Vec2{0, 1}}, "white", kPlaca);
        f.getComponent<Image>()->raycastTarget = false;
        GameObject& ico = ui::makeImage(f, "Icono", Place{{0, 0.5f}, {4, 0}, {38, 38}, Vec2{0, 0.5f}}, icono);
        // Only the weapon row asks for its icon back, so that the picture can be changed later;
        // the shield and clock rows pass null and keep the one given here.
        if (imagen) *imagen = ico.getComponent<Image>();
        // The parameter is a reference to the caller's pointer, so this assignment fills the
        // MarcadorPartida field directly.
        texto = ui::makeText(f, "Texto", Place{{0, 0.5f}, {48, 0}, {98, 40}, Vec2{0, 0.5f}}, "", 28,
                             TextAlign::MiddleLeft)
                    .getComponent<Text>();
        texto->setFontStyle(FontStyle::Bold);
        f.setActive(false);
        return f;
    };
    // Rows step down by 50 and are 44 high, leaving gaps of 6. The low-health warning above starts
    // at -86 and is 34 high, so it ends at -120, just clear of the first row at -124.
    marcador.filaArma = &fila("FilaArma", -124, "pickup_explosive_ammo", marcador.textoArma, &marcador.iconoArma);
    marcador.filaEscudo = &fila("FilaEscudo", -174, "pickup_shield", marcador.textoEscudo, nullptr);
    marcador.filaReloj = &fila("FilaReloj", -224, "icon_clock", marcador.textoReloj, nullptr);

    // First run only: what each thumb does, each gone once done.
    auto& pistas = canvas.addComponent<PistasPrimeraPartida>();
    auto pista = [&](const char* nombre, Vec2 ancla, Vec2 pos, const char* key, const char* es) {
        GameObject& p = ui::makeImage(canvas, nombre, Place{ancla, pos, {600, 56}, Vec2{0.5f, 0}}, "white", kPlaca);
        // The movement hint lies inside the movement stick's 700 by 600 area, so it must leave the
        // thumb's touch to the stick.
        p.getComponent<Image>()->raycastTarget = false;
        ui::makeLocalizedText(p, "Texto", Place::fill(6), key, 26, TextAlign::MiddleCenter, Color::white(), es);
        return &p;
    };
    // The pivot is the bottom centre and the plate 600 wide, so an offset of 320 from the left
    // corner covers 20 to 620. The aiming hint mirrors it from the right corner with -320.
    pistas.mover = pista("PistaMover", {0, 0}, {320, 250}, "RUN_HINT_MOVE", "Desliza aquí para moverte");
    pistas.apuntar = pista("PistaApuntar", {1, 0}, {-320, 250}, "RUN_HINT_AIM", "Empuja aquí para apuntar y disparar");
    pistas.dash = pista("PistaDash", {0.5f, 0}, {0, 40}, "RUN_HINT_DASH", "Segundo dedo en la pantalla: esquiva");

    // The movement stick takes the left part of the screen; the placeholder shows where it will
    // appear until a finger lands.
    GameObject& mov = ui::makeDynamicJoystick(canvas, "Dynamic Joystick", Place::at({0, 0}, {0, 0}, {700, 600}), 200);
    auto* dyn = mov.getComponent<DynamicJoystick>();
    dyn->handleRange = 1;
    dyn->deadZone = 0.08f;  // a resting thumb does not creep
    dyn->moveThreshold = 1;
    hud.joystickMov = &mov;
    ui::makeJoystickPlaceholder(canvas, Place::at({0, 0}, {120, 90}, {200, 200}));

    GameObject& fixed = ui::makeFixedJoystick(canvas, "Fixed Joystick", Place::at({1, 0}, {-100, 90}, {210, 210}));
    auto* fj = fixed.getComponent<FixedJoystick>();
    fj->handleRange = 1;
    fj->deadZone = 0.0f;  // the weapon's own aim threshold already ignores a light touch
    hud.joystickDisp = &fixed;

    // The world dimmed behind the choice; the advertisement first and largest, the coins below
    // (greyed with what the player has when short), giving up a plain link.
    GameObject& panel = ui::makeImage(canvas, "PanelRevivir", Place::fill(), "white", Color{0, 0, 0, 0.6f});
    GameObject& ventana = ui::makeImage(panel, "Ventana", Place::centre({0, 0}, {660, 460}), "panel");
    ui::makeLocalizedText(ventana, "Titulo", Place{{0.5f, 1}, {0, -28}, {620, 70}, Vec2{0.5f, 1}}, "RUN_REVIVE_TITLE",
                          44, TextAlign::MiddleCenter, Color::white(), "¿Seguir jugando?");
    // Heights are measured from the window's centre: this button covers -12 to 92, the coins
    // button -106 to -34 and the give-up text -195 to -145, so the three touch areas do not
    // overlap.
    hud.reviveAd = &ui::makeLocalizedButton(ventana, "BotonAnuncio", Place::centre({0, 40}, {500, 104}),
                                            "RUN_REVIVE_AD", 36);
    // The label is built from the same constant that goes to the panel's precio below and to the
    // run controller's PRECIOVIDA, so the three agree; at 750 it reads "750 monedas".
    hud.reviveCoins = &ui::makeButton(ventana, "BotonMonedas", Place::centre({0, -70}, {440, 72}),
                                      std::to_string(run::kPrecioVida) + " monedas", 28);
    GameObject& rendirse = ui::makeLocalizedText(ventana, "BotonRendirse", Place::centre({0, -170}, {300, 50}),
                                                 "RUN_REVIVE_GIVE_UP", 28, TextAlign::MiddleCenter,
                                                 Color{0.8f, 0.82f, 0.9f, 1}, "Rendirse");
    // This control has no background image, so the text itself has to receive the touch for the
    // Button added next.
    rendirse.getComponent<Text>()->raycastTarget = true;
    rendirse.addComponent<Button>();
    hud.giveUp = &rendirse;
    auto& verdad = panel.addComponent<PanelRevivir>();
    verdad.botonMonedas = hud.reviveCoins->getComponent<Button>();
    verdad.fondoMonedas = hud.reviveCoins->getComponent<Image>();
    // The label is found by the child name "Text" that ui::makeButton is expected to give it; if
    // no child has that name, textoMonedas keeps its initial value.
    for (GameObject* c : hud.reviveCoins->children())
        if (c->name() == "Text") verdad.textoMonedas = c->getComponent<Text>();
    verdad.precio = run::kPrecioVida;
    // Hidden only after everything under it is built and linked; the run controller gets the panel
    // through the returned struct.
    panel.setActive(false);
    hud.revivePanel = &panel;
    return hud;
}

// Needs a hud filled by buildRunHud, since its three pointers are used unchecked. The lambdas keep
// a reference to ctl, so pass the component that lives in the scene, never a temporary.
void wireRevivePanel(const RunHud& hud, ControladorNivel1& ctl) {
    hud.reviveCoins->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.comprarVida(); });
    hud.reviveAd->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.ShowRewardedAd(); });
    hud.giveUp->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.acabarPartida(); });
}

}  // namespace lapida::content
