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

namespace lapida::content {

using ui::Place;

RunHud buildRunHud(Engine& e) {
    RunHud hud;
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    // Corners at the real screen edges, however wide or tall the screen.
    canvas.getComponent<Canvas>()->fillScreen = true;
    hud.canvas = &canvas;

    // Health bar: the fill is made by the canvas set-up under this holder.
    GameObject& holder = ui::makeImage(canvas, "HealthbarHolder", Place{{0, 1}, {24, -20}, {306, 32}, Vec2{0, 1}},
                                       "healthbar_back");
    GameObject& fillAnchor = ui::makeRect(holder, "HealthbarFill", Place{{0, 0.5f}, {3, 0}, {300, 26}, Vec2{0, 0.5f}});
    auto& ini = canvas.addComponent<IniCanvas>();
    ini.barra = healthbarTemplate();
    ini.pos = &fillAnchor;

    GameObject& dashBack = ui::makeImage(canvas, "BarraDashesFondo", Place{{0, 1}, {24, -58}, {206, 18}, Vec2{0, 1}},
                                         "dashbar_back");
    ui::makeImage(dashBack, "BarraDashes", Place{{0, 0.5f}, {3, 0}, {200, 12}, Vec2{0, 0.5f}}, "dashbar_fill");

    ui::makeImage(canvas, "IconoPuntos", Place{{0.5f, 1}, {-8, -14}, {44, 44}, Vec2{1, 1}}, "icon_coin");
    GameObject& score = ui::makeText(canvas, "PuntosTexto", Place{{0.5f, 1}, {0, -12}, {220, 50}, Vec2{0, 1}}, "0", 40,
                                     TextAlign::MiddleLeft);
    hud.score = score.getComponent<Text>();
    hud.score->setFontStyle(FontStyle::Bold);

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

    GameObject& panel = ui::makeImage(canvas, "PanelRevivir", Place::centre({0, 0}, {640, 440}), "panel");
    ui::makeText(panel, "Titulo", Place{{0.5f, 1}, {0, -30}, {600, 70}, Vec2{0.5f, 1}}, "¿Seguir jugando?", 44);
    hud.reviveCoins = &ui::makeButton(panel, "BotonMonedas", Place::centre({0, 40}, {440, 84}),
                                      std::to_string(run::kPrecioVida) + " monedas", 32);
    hud.reviveAd = &ui::makeButton(panel, "BotonAnuncio", Place::centre({0, -60}, {440, 84}), "Ver anuncio", 32);
    hud.giveUp = &ui::makeButton(panel, "BotonRendirse", Place::centre({0, -160}, {440, 84}), "Rendirse", 32);
    panel.setActive(false);
    hud.revivePanel = &panel;
    return hud;
}

void wireRevivePanel(const RunHud& hud, ControladorNivel1& ctl) {
    hud.reviveCoins->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.comprarVida(); });
    hud.reviveAd->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.ShowRewardedAd(); });
    hud.giveUp->getComponent<Button>()->onClick.subscribe(ctl, [&ctl] { ctl.acabarPartida(); });
}

}  // namespace lapida::content
