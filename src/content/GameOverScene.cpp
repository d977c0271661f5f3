/*
 * Lays out the results screen under one canvas: text figures on the left, a chart of the run on
 * the right and two buttons below. The figures start as captions and placeholders, and the score
 * keeper later fills them by object name, so renaming a label here breaks that link. Rows that
 * apply only to some runs are built inactive. Both buttons act through a single ReiniciarNivel
 * component on the canvas.
 */
#include "content/GameOverScene.h"

#include "localization/LocalizedText.h"
#include "pickups/GraficoPartida.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutSize.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "profile/RecordsPendientes.h"
#include "run/ReiniciarNivel.h"

namespace lapida::content {

namespace {

const Color kOro{1.0f, 0.82f, 0.3f, 1};
const Color kRojo{0.95f, 0.4f, 0.4f, 1};

}  // namespace

// The results of a run. The score keeper that survives from the run fills the labels named here
// (it appends the figures to their captions) once the scene has loaded.
void buildGameOverScene(Engine& e) {
    using ui::Place;
    RecordsPendientes::instalar(e);
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    ui::makeImage(canvas, "Fondo", Place::fill(), "panel");
    ui::makeLocalizedText(canvas, "Titulo", Place::centre({0, 300}, {900, 80}), "GAMEOVER_TITLE", 60,
                          TextAlign::MiddleCenter, Color::white(), "Fin de la partida");
    GameObject& nuevo = ui::makeLocalizedText(canvas, "NuevoRecord", Place::centre({0, 240}, {700, 50}), "GAMEOVER_NEW_RECORD",
                                              38, TextAlign::MiddleCenter, kOro, "¡Nuevo récord!");
    // Built hidden, so the headline stays unseen unless something activates it.
    nuevo.setActive(false);

    // Left: the figures.
    const float x = -660;  // left edge of the figures column
    // Captions come from the language file; the Spanish one shows until it is read.
    auto linea = [&](const char* name, float y, const char* key, const char* caption, float size = 36) -> GameObject& {
        // Relies on the caller to move the pivot to the left edge; the position given here is only
        // the anchored point.
        return ui::makeLocalizedText(canvas, name, Place::at({0.5f, 0.5f}, {x, y}, {640, 56}), key, size,
                                     TextAlign::MiddleLeft, Color::white(), caption);
    };
    // With the pivot at the left edge, x is where the text starts: a 640-wide label runs from -660
    // to -20. A centred pivot would start it at -980.
    for (GameObject* o : {&linea("PuntuacionConseguida", 160, "GAMEOVER_POINTS", "Puntos:"),
                          &linea("TiempoSobrevivido", 100, "GAMEOVER_TIME", "Tiempo sobrevivido:")})
        o->getComponent<RectTransform>()->pivot = {0, 0.5f};
    GameObject& monedasCap = linea("MonedasEtiqueta", 40, "GAMEOVER_COINS", "Monedas ganadas:");
    monedasCap.getComponent<RectTransform>()->pivot = {0, 0.5f};
    // Starts at -660 + 360 = -300, over the empty right part of the coins caption's box, so a much
    // longer translation would run into the amount.
    GameObject& final = ui::makeText(canvas, "PuntuacionFinal", Place::at({0.5f, 0.5f}, {x + 360, 40}, {300, 56}), "+0",
                                     40, TextAlign::MiddleLeft, kOro);
    final.getComponent<RectTransform>()->pivot = {0, 0.5f};

    // Occupies y -45 to 5, between the coins row (down to 12) and the multiplier row (up from
    // -50), so showing or hiding it needs no other row to move.
    GameObject& primera = ui::makeRect(canvas, "RecompensaPrimeraPartida",
                                       Place{{0.5f, 0.5f}, {x, -20}, {640, 50}, Vec2{0, 0.5f}});
    primera.addComponent<LayoutSize>();
    ui::makeLocalizedText(primera, "Texto", Place::fill(), "GAMEOVER_FIRST_GAME", 30, TextAlign::MiddleLeft, kOro,
                          "Premio de la primera partida: +350");
    primera.setActive(false);

    GameObject& dupCap = linea("DuplicadorEtiqueta", -85, "GAMEOVER_MULTIPLIER", "Monedas por duplicar:", 30);
    dupCap.getComponent<RectTransform>()->pivot = {0, 0.5f};
    GameObject& panel = ui::makeImage(canvas, "DuplicadorPanel", Place{{0.5f, 0.5f}, {x + 330, -85}, {200, 70}, Vec2{0, 0.5f}},
                                      "", Color{0, 0, 0, 0.3f});
    panel.addComponent<LayoutSize>().setPreferredSize(200, 70);
    ui::makeText(panel, "DuplicadorInicial", Place{{0, 0.5f}, {0, 0}, {200, 70}, Vec2{0, 0.5f}}, "0", 36);
    // Offset by the panel's full width of 200, it begins at the panel's right edge (-130) and ends
    // at 70, where the chart begins.
    GameObject& restante =
        ui::makeText(panel, "DuplicadorRestante", Place{{0, 0.5f}, {200, 0}, {200, 70}, Vec2{0, 0.5f}}, "0", 36,
                     TextAlign::MiddleCenter, kOro);
    restante.setActive(false);

    // Right: the run over time.
    GameObject& chart = ui::makeRect(canvas, "GraficoPartida", Place::centre({380, 40}, {620, 300}));
    // The chart is display only, so it must not take presses.
    chart.addComponent<GraficoPartida>().raycastTarget = false;
    ui::makeLocalizedText(canvas, "LeyendaPuntos", Place::centre({240, 215}, {300, 40}), "GAMEOVER_CHART_POINTS", 26,
                          TextAlign::MiddleCenter, kOro, "Puntos");
    ui::makeLocalizedText(canvas, "LeyendaEnemigos", Place::centre({520, 215}, {300, 40}), "GAMEOVER_CHART_ENEMIES", 26,
                          TextAlign::MiddleCenter, kRojo, "Enemigos vivos");

    // The click handlers keep a reference to this component; it sits on the canvas that parents
    // both buttons.
    auto& reiniciar = canvas.addComponent<ReiniciarNivel>();
    Button* menu = ui::makeLocalizedButton(canvas, "BotonMenu", Place::centre({-220, -260}, {380, 90}), "GAMEOVER_MENU", 34).getComponent<Button>();
    Button* again =
        ui::makeLocalizedButton(canvas, "BotonReiniciar", Place::centre({220, -260}, {380, 90}), "GAMEOVER_PLAY_AGAIN", 34).getComponent<Button>();
    menu->onClick.subscribe(*menu, [&reiniciar] { reiniciar.gotoMenu(); });
    again->onClick.subscribe(*again, [&reiniciar] { reiniciar.playAgain(); });
}

}  // namespace lapida::content
