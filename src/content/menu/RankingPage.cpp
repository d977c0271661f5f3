// RANKING: two map tabs over a masked view; behind it one panel holds map 1's page at x = 0 and
// map 2's at x = 1500, and the tabs slide it. Each page: a header, eight rows (their places are
// part of the page; the names, points and times come from the backend) and the player's own row.
//
// Objects found by name: "BotonRankingMapa1", "BotonRankingMapa2" (the tabs), "PanelRanking",
// "RankingMapa1", "RankingMapa2" (the pages), rows "FilaMapa<m>_<1..8>" with "UsernameText",
// "PuntuationText", "TimeText", and the own row's "PosicionPropiaMapa<m>", "NombrePropioMapa<m>",
// "PuntosPropiosMapa<m>", "TiempoPropioMapa<m>".
#include "content/menu/MenuPages.h"

#include <string>

#include "localization/LocalizedText.h"
#include "online/RankingsMenuController.h"
#include "online/rankingScroll.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida::content {

namespace {

using ui::Place;

constexpr Color kTexto{0.93f, 0.89f, 0.80f, 1};
constexpr Color kTextoSuave{0.72f, 0.68f, 0.78f, 1};
constexpr Color kOro{1.0f, 0.80f, 0.30f, 1};
constexpr Color kFila{0.16f, 0.13f, 0.22f, 0.9f};
constexpr Color kFilaPropia{0.30f, 0.22f, 0.10f, 0.9f};

// Columns of a row (page coordinates of their centres) and their widths.
constexpr float kColPos = -470, kColNombre = -170, kColPuntos = 200, kColTiempo = 430;
constexpr float kAnchoPos = 100, kAnchoNombre = 460, kAnchoPuntos = 240, kAnchoTiempo = 220;
constexpr float kAnchoFila = 1140;
constexpr float kAltoFila = 44;

struct Fila {
    Text* posicion;
    Text* nombre;
    Text* puntos;
    Text* tiempo;
};

Fila fila(GameObject& parent, const std::string& name, float y, Color fondo, const std::string& pos, float size = 26) {
    GameObject& f = ui::makeImage(parent, name, Place::centre({0, y}, {kAnchoFila, kAltoFila}), "", fondo);
    f.getComponent<Image>()->raycastTarget = false;
    auto celda = [&](const char* n, float x, float w, const std::string& t, TextAlign a, Color c) {
        return ui::makeText(f, n, Place::centre({x, 0}, {w, kAltoFila}), t, size, a, c).getComponent<Text>();
    };
    Fila out;
    out.posicion = celda("PositionText", kColPos, kAnchoPos, pos, TextAlign::MiddleCenter, kOro);
    out.nombre = celda("UsernameText", kColNombre, kAnchoNombre, " - ", TextAlign::MiddleLeft, kTexto);
    out.puntos = celda("PuntuationText", kColPuntos, kAnchoPuntos, " - ", TextAlign::MiddleCenter, kTexto);
    out.tiempo = celda("TimeText", kColTiempo, kAnchoTiempo, " - ", TextAlign::MiddleCenter, kTexto);
    return out;
}

void encabezado(GameObject& page, float y) {
    auto col = [&](const char* n, const char* key, float x, float w, TextAlign a, const char* es) {
        ui::makeLocalizedText(page, n, Place::centre({x, y}, {w, 36}), key, 22, a, kTextoSuave, es);
    };
    col("CabeceraPosicion", "RANKING_POSITION", kColPos, kAnchoPos, TextAlign::MiddleCenter, "Pos.");
    col("CabeceraNombre", "RANKING_NAME", kColNombre, kAnchoNombre, TextAlign::MiddleLeft, "Jugador");
    col("CabeceraPuntos", "RANKING_POINTS", kColPuntos, kAnchoPuntos, TextAlign::MiddleCenter, "Puntos");
    col("CabeceraTiempo", "RANKING_TIME", kColTiempo, kAnchoTiempo, TextAlign::MiddleCenter, "Tiempo");
}

}  // namespace

void buildRankingPage(Engine&, GameObject& page) {
    // The free part of the page: right of the tab bar, below the title.
    const float cx = 100, top = 274;
    auto& ctl = page.addComponent<RankingsMenuController>();
    auto& scroll = page.addComponent<rankingScroll>();
    scroll.rankingMenu = &ctl;

    GameObject& b1 = ui::makeLocalizedButton(page, "BotonRankingMapa1", Place::centre({cx - 200, top - 40}, {340, 68}),
                                             "MAPS_MENU_MAP1_HOUSE", 28);
    GameObject& b2 = ui::makeLocalizedButton(page, "BotonRankingMapa2", Place::centre({cx + 200, top - 40}, {340, 68}),
                                             "MAPS_MENU_MAP2_RESTAURANT", 28);
    ctl.buttonMap1 = &b1;
    ctl.buttonMap2 = &b2;
    rankingScroll* s = &scroll;
    Button* t1 = b1.getComponent<Button>();
    Button* t2 = b2.getComponent<Button>();
    t1->onClick.subscribe(*t1, [s] { s->Map1(); });
    t2->onClick.subscribe(*t2, [s] { s->Map2(); });

    GameObject& vista = ui::makeRect(page, "VistaRanking", Place::centre({cx, -80}, {kAnchoFila + 40, 580}));
    vista.addComponent<RectMask>();
    GameObject& panel = ui::makeRect(vista, "PanelRanking", Place::centre({0, 0}, {kAnchoFila + 40, 580}));
    scroll.panel = panel.getComponent<RectTransform>();

    for (int m = 1; m <= 2; ++m) {
        const std::string sm = std::to_string(m);
        GameObject& p = ui::makeRect(panel, "RankingMapa" + sm, Place::centre({m == 1 ? 0.0f : 1500.0f, 0}, {kAnchoFila + 40, 580}));
        encabezado(p, 250);
        std::vector<GameObject*>& filas = m == 1 ? ctl.leaderBoardTextsMap1 : ctl.leaderBoardTextsMap2;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "FilaMapa" + sm + "_" + std::to_string(i + 1);
            fila(p, name, 200 - static_cast<float>(i) * (kAltoFila + 6), kFila, std::to_string(i + 1));
            filas.push_back(p.findChild(name));
        }
        Fila propia = fila(p, "FilaPropiaMapa" + sm, -245, kFilaPropia, " - ", 28);
        propia.posicion->gameObject().setName("PosicionPropiaMapa" + sm);
        propia.nombre->gameObject().setName("NombrePropioMapa" + sm);
        propia.puntos->gameObject().setName("PuntosPropiosMapa" + sm);
        propia.tiempo->gameObject().setName("TiempoPropioMapa" + sm);
        ui::makeLocalizedText(p, "TituloPropioMapa" + sm, Place::centre({-420, -207}, {300, 30}), "RANKING_YOU", 20,
                              TextAlign::MiddleLeft, kTextoSuave, "Tu puesto");
        (m == 1 ? ctl.rankingPositionTextMap1 : ctl.rankingPositionTextMap2) = propia.posicion;
        (m == 1 ? ctl.usernameTextMap1 : ctl.usernameTextMap2) = propia.nombre;
        (m == 1 ? ctl.puntuationTextMap1 : ctl.puntuationTextMap2) = propia.puntos;
        (m == 1 ? ctl.timeTextMap1 : ctl.timeTextMap2) = propia.tiempo;
    }
}

}  // namespace lapida::content
