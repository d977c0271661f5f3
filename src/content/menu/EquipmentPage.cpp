// The EQUIPMENT page: a row of seven branch tabs, the branch's title, the branch's upgrades drawn
// as a small tree (the upgrades that can be bought in either order side by side in the middle),
// a colour legend, and the buy and success panels over it all.
//
// Objects found by name (the bot, tests, screenshots):
//   "RamaB" … "RamaBom"      branch tabs;  "PanelRamas" the sliding panel of the branch pages
//   "Mejora_B1" … "Mejora_Bom3"  upgrade buttons (open the buy panel)
//   "PanelCompra" (inactive): "TituloMejora", "DescripcionMejora", "PrecioMejora", "AvisoCompra",
//                 "BotonComprar", "BotonCerrarCompra"
//   "PanelCompraExito" (inactive): "NombreMejoraComprada", "BotonCerrarExito"
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/menu/MenuPages.h"
#include "localization/LocalizedText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "profile/ControladorTienda.h"
#include "profile/EquipmentMenuController.h"
#include "sound/gamePlaySoundController.h"

namespace lapida::content {

namespace {

using ui::Place;
using Pagina = EquipmentMenuController::PanelType;

// The page's free area (the menu keeps the left 200 units for its tabs and the top 96 for the
// title strip): its centre on X, and the rows from top to bottom.
constexpr float kCentroX = 100;
constexpr float kFilaPestanas = 232;
constexpr float kFilaTitulo = 166;
constexpr float kCentroRamas = -62;   // the branch pages' centre on Y
constexpr float kAltoRamas = 400;
constexpr float kAnchoRamas = 1280;
constexpr float kSeparacionRamas = 1600;  // far enough apart that a neighbour is never on screen
constexpr float kFilaLeyenda = -322;
constexpr Vec2 kNodo{240, 96};

constexpr Color kTexto{0.93f, 0.89f, 0.80f, 1};
constexpr Color kTextoSuave{0.72f, 0.68f, 0.78f, 1};
constexpr Color kOro{1.0f, 0.80f, 0.30f, 1};
constexpr Color kTinta{0.10f, 0.08f, 0.14f, 1};   // text on the light upgrade buttons
constexpr Color kLinea{0.55f, 0.50f, 0.66f, 1};   // the tree's branches
constexpr Color kVelo{0.02f, 0.01f, 0.05f, 0.72f};

struct InfoPagina {
    Rama rama;
    const char* pestana;
    const char* icono;
};
constexpr std::array<InfoPagina, kNumRamas> kPaginas{{
    {Rama::B, "RamaB", "pickup_medkit"},
    {Rama::E, "RamaE", "pickup_explosive_ammo"},
    {Rama::L, "RamaL", "pickup_fuel"},
    {Rama::R, "RamaR", "pickup_clock"},
    {Rama::Es, "RamaEs", "pickup_shield"},
    {Rama::V, "RamaV", "pickup_life_orb"},
    {Rama::Bom, "RamaBom", "pickup_bomb1"},
}};

Place centro(Vec2 pos, Vec2 size) { return Place::centre(pos, size); }

void conSonido(Button& b) {
    b.onClick.subscribe(b, [] {
        if (generalSoundController::instance) generalSoundController::instance->playButton();
    });
}

/// Greys a button's label while the button cannot be pressed, so a disabled buy button reads as
/// one at a glance.
class EtiquetaSegunEstado : public Component {
  public:
    Button* boton = nullptr;
    Text* etiqueta = nullptr;
    void lateUpdate() override {
        const float alfa = boton->interactable ? 1.0f : 0.4f;
        if (etiqueta->color().a != alfa) etiqueta->setAlpha(alfa);
    }
};

Image& imagen(GameObject& o) { return *o.getComponent<Image>(); }

GameObject& icono(GameObject& padre, const char* nombre, const Place& p, const char* sprite) {
    GameObject& o = ui::makeImage(padre, nombre, p, sprite);
    imagen(o).raycastTarget = false;
    imagen(o).preserveAspect = true;
    return o;
}

// A straight stroke of the tree from `a` to `b` (horizontal or vertical).
void trazo(GameObject& padre, Vec2 a, Vec2 b) {
    const float grosor = 6;
    Vec2 c{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Vec2 s{std::abs(b.x - a.x) + grosor, std::abs(b.y - a.y) + grosor};
    GameObject& o = ui::makeImage(padre, "Trazo", centro(c, s), "white", kLinea);
    imagen(o).raycastTarget = false;
}

// Where each upgrade of a branch sits on its page (centres, page coordinates) and how the tree
// joins them: a ladder for R, V and Bom; one, then a column of two (three for E), then the last.
std::vector<Vec2> posicionesNodos(Rama r) {
    switch (r) {
        case Rama::B:
        case Rama::L:
        case Rama::Es: return {{-430, 10}, {0, 70}, {0, -50}, {430, 10}};
        case Rama::E: return {{-430, 10}, {0, 116}, {0, 10}, {0, -96}, {430, 10}};
        case Rama::R: return {{-240, 10}, {240, 10}};
        case Rama::V: return {{-480, 10}, {-160, 10}, {160, 10}, {480, 10}};
        case Rama::Bom: return {{-400, 10}, {0, 10}, {400, 10}};
        case Rama::Ninguna: break;
    }
    return {};
}

bool tieneMedio(Rama r) { return r == Rama::B || r == Rama::L || r == Rama::Es || r == Rama::E; }

void dibujarArbol(GameObject& pagina, Rama r, const std::vector<Vec2>& p) {
    const float mitad = kNodo.x / 2;
    if (!tieneMedio(r)) {
        for (std::size_t i = 1; i < p.size(); ++i) trazo(pagina, {p[i - 1].x + mitad, p[i].y}, {p[i].x - mitad, p[i].y});
        return;
    }
    // The first upgrade opens the middle ones, all of which open the last.
    const std::size_t ultimo = p.size() - 1;
    const float izq = (p[0].x + mitad + p[1].x - mitad) / 2, der = (p[1].x + mitad + p[ultimo].x - mitad) / 2;
    trazo(pagina, {p[0].x + mitad, p[0].y}, {izq, p[0].y});
    trazo(pagina, {p[ultimo].x - mitad, p[ultimo].y}, {der, p[ultimo].y});
    trazo(pagina, {izq, p[1].y}, {izq, p[ultimo - 1].y});
    trazo(pagina, {der, p[1].y}, {der, p[ultimo - 1].y});
    for (std::size_t i = 1; i < ultimo; ++i) {
        trazo(pagina, {izq, p[i].y}, {p[i].x - mitad, p[i].y});
        trazo(pagina, {p[i].x + mitad, p[i].y}, {der, p[i].y});
    }
}

// An upgrade button: the power-up's picture, the upgrade's name and its price; its colour says
// owned, buyable or locked (the shop paints it).
Button& nodo(GameObject& pagina, ControladorTienda& tienda, EquipmentMenuController& menu, Rama r, int k,
             Vec2 pos, const char* sprite) {
    const Mejoras m = mejoraDe(r, k);
    const std::string clave(nombre(m));
    ui::makeImage(pagina, "Borde_" + clave, centro(pos, {kNodo.x + 6, kNodo.y + 6}), "white", kTinta);
    GameObject& o = ui::makeButton(pagina, "Mejora_" + clave, centro(pos, kNodo), "", 20);
    imagen(o).setSprite("white");
    Button& b = *o.getComponent<Button>();
    b.pressedSprite.clear();
    o.findChild("Text")->setActive(false);
    o.addComponent<BotonesMejoras>().mejora = m;
    icono(o, "Icono", Place{{0, 0.5f}, {42, 0}, {60, 60}, Vec2{0.5f, 0.5f}}, sprite);
    ui::makeLocalizedText(o, "Nombre", Place{{0, 0.5f}, {80, 16}, {150, 56}, Vec2{0, 0.5f}},
                          EquipmentMenuController::claveTitulo(m), 19, TextAlign::MiddleLeft, kTinta, clave);
    icono(o, "Moneda", Place{{0, 0.5f}, {94, -26}, {26, 26}, Vec2{0.5f, 0.5f}}, "icon_coin");
    GameObject& precio = ui::makeText(o, "Precio", Place{{0, 0.5f}, {112, -26}, {120, 30}, Vec2{0, 0.5f}}, "", 22,
                                      TextAlign::MiddleLeft, kTinta);
    precio.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    tienda.botones(r).push_back(&b);
    tienda.textos(r).push_back(precio.getComponent<Text>());
    menu.botonesMejoras.push_back(&b);
    EquipmentMenuController* ctl = &menu;
    b.onClick.subscribe(b, [ctl, clave] { ctl->ShowBuyPanel(clave); });
    conSonido(b);
    return b;
}

void leyenda(GameObject& pagina, const ControladorTienda& tienda) {
    struct Muestra {
        Color color;
        const char* clave;
    };
    const std::array<Muestra, 3> muestras{{{tienda.comprado, "EQUIPMENT_MENU_LEGEND_OWNED"},
                                           {tienda.disponible, "EQUIPMENT_MENU_LEGEND_BUYABLE"},
                                           {tienda.noDisponible, "EQUIPMENT_MENU_LEGEND_LOCKED"}}};
    for (std::size_t i = 0; i < muestras.size(); ++i) {
        const float x = kCentroX - 380 + static_cast<float>(i) * 300;
        ui::makeImage(pagina, "Muestra", centro({x, kFilaLeyenda}, {34, 34}), "white", kTinta);
        ui::makeImage(pagina, "Muestra", centro({x, kFilaLeyenda}, {28, 28}), "white", muestras[i].color);
        ui::makeLocalizedText(pagina, "Leyenda", Place{{0.5f, 0.5f}, {x + 28, kFilaLeyenda}, {230, 34}, Vec2{0, 0.5f}},
                              muestras[i].clave, 22, TextAlign::MiddleLeft, kTextoSuave);
    }
}

// A dark veil over the whole page (it takes the presses meant for what lies under it) and a
// frame on it.
GameObject& panelModal(GameObject& pagina, const char* nombre, Vec2 tamano) {
    GameObject& velo = ui::makeImage(pagina, nombre, Place::fill(), "white", kVelo);
    ui::makeImage(velo, "Marco", centro({kCentroX, -40}, tamano), "panel");
    return velo;
}

void panelCompra(GameObject& pagina, EquipmentMenuController& menu) {
    GameObject& velo = panelModal(pagina, "PanelCompra", {820, 480});
    GameObject& marco = *velo.findChild("Marco");
    GameObject& titulo = ui::makeLocalizedText(marco, "TituloMejora", centro({0, 180}, {720, 60}), "", 38,
                                               TextAlign::MiddleCenter, kOro);
    titulo.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& desc = ui::makeLocalizedText(marco, "DescripcionMejora", centro({0, 80}, {720, 130}), "", 26,
                                             TextAlign::MiddleCenter, kTexto);
    icono(marco, "Moneda", centro({-70, -30}, {48, 48}), "icon_coin");
    GameObject& precio = ui::makeText(marco, "PrecioMejora", Place{{0.5f, 0.5f}, {-38, -30}, {260, 56}, Vec2{0, 0.5f}},
                                      "", 42, TextAlign::MiddleLeft);
    precio.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& aviso = ui::makeLocalizedText(marco, "AvisoCompra", centro({0, -92}, {720, 40}), "", 24,
                                              TextAlign::MiddleCenter, kTextoSuave);
    GameObject& comprar = ui::makeLocalizedButton(marco, "BotonComprar", centro({0, -172}, {300, 86}),
                                                  "EQUIPMENT_MENU_BUY", 34);
    GameObject& cerrar = ui::makeButton(marco, "BotonCerrarCompra", Place::at({1, 1}, {-46, -46}, {64, 64}), "X", 32);

    menu.buyPanel = &velo;
    menu.tituloMejora = titulo.getComponent<LocalizedText>();
    menu.descripcionMejora = desc.getComponent<LocalizedText>();
    menu.precioMejora = precio.getComponent<Text>();
    menu.avisoCompra = aviso.getComponent<LocalizedText>();
    menu.botonComprarMejora = comprar.getComponent<Button>();
    Button& bc = *comprar.getComponent<Button>();
    bc.colors.disabled = Color{0.42f, 0.42f, 0.46f, 0.85f};  // grey, not just a dimmer green
    auto& gris = comprar.addComponent<EtiquetaSegunEstado>();
    gris.boton = &bc;
    gris.etiqueta = comprar.findChild("Text")->getComponent<Text>();
    EquipmentMenuController* ctl = &menu;
    bc.onClick.subscribe(bc, [ctl] {
        if (generalSoundController::instance) generalSoundController::instance->cajaSound();
        ctl->actuar();
    });
    Button& bx = *cerrar.getComponent<Button>();
    bx.onClick.subscribe(bx, [ctl] { ctl->HideBuyPanel(); });
    conSonido(bx);
    velo.setActive(false);
}

void panelExito(GameObject& pagina, EquipmentMenuController& menu) {
    GameObject& velo = panelModal(pagina, "PanelCompraExito", {640, 330});
    GameObject& marco = *velo.findChild("Marco");
    GameObject& hecho = ui::makeLocalizedText(marco, "Comprada", centro({0, 100}, {580, 56}), "EQUIPMENT_MENU_SUCCESS",
                                              40, TextAlign::MiddleCenter, kOro);
    hecho.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& nombreMejora = ui::makeLocalizedText(marco, "NombreMejoraComprada", centro({0, 28}, {580, 50}), "",
                                                     32, TextAlign::MiddleCenter, kTexto);
    GameObject& ok = ui::makeLocalizedButton(marco, "BotonCerrarExito", centro({0, -92}, {240, 80}), "EQUIPMENT_MENU_OK", 32);
    menu.buySuccessPanel = &velo;
    menu.buyNameText = nombreMejora.getComponent<LocalizedText>();
    EquipmentMenuController* ctl = &menu;
    GameObject* panel = &velo;
    Button& b = *ok.getComponent<Button>();
    b.onClick.subscribe(b, [ctl, panel] {
        panel->setActive(false);
        ctl->HideBuyPanel();
    });
    conSonido(b);
    velo.setActive(false);
}

/// Lights the tab of the branch shown, so the choice reads at a glance beside the tab's scale.
class MarcaRamaElegida : public Component {
  public:
    EquipmentMenuController* menu = nullptr;
    std::vector<GameObject*> marcas;  // a gold bar under each tab
    void lateUpdate() override {
        const auto elegida = static_cast<std::size_t>(menu->lastSelected);
        for (std::size_t i = 0; i < marcas.size(); ++i)
            if (marcas[i]->activeSelf() != (i == elegida)) marcas[i]->setActive(i == elegida);
    }
};


}  // namespace

void buildEquipmentPage(Engine& e, GameObject& page) {
    // The shop's rules for this menu; it outlives the scene, so it is a root of its own.
    auto& tienda = e.createObject("ControladorTienda").addComponent<ControladorTienda>();
    auto& menu = page.addComponent<EquipmentMenuController>();

    GameObject& panel = ui::makeRect(page, "PanelRamas", centro({kCentroX, kCentroRamas}, {kAnchoRamas, kAltoRamas}));
    menu.panel = panel.getComponent<RectTransform>();
    GameObject& nombreRama = ui::makeLocalizedText(page, "NombreRama", centro({kCentroX, kFilaTitulo}, {900, 54}),
                                                   EquipmentMenuController::claveRama(Pagina::B), 38,
                                                   TextAlign::MiddleCenter, kOro);
    nombreRama.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    menu.nombreRama = nombreRama.getComponent<LocalizedText>();
    auto& marca = page.addComponent<MarcaRamaElegida>();
    marca.menu = &menu;

    for (int i = 0; i < kNumRamas; ++i) {
        const InfoPagina& info = kPaginas[static_cast<std::size_t>(i)];
        const auto tipo = static_cast<Pagina>(i);
        menu.posiciones.push_back(kCentroX - static_cast<float>(i) * kSeparacionRamas);

        // The tab: the power-up's picture and the branch's name.
        const float x = kCentroX + static_cast<float>(i - 3) * 180;
        GameObject& tab = ui::makeButton(page, info.pestana, centro({x, kFilaPestanas}, {172, 72}), "");
        imagen(tab).setSprite("panel");
        tab.getComponent<Button>()->pressedSprite.clear();
        tab.findChild("Text")->setActive(false);
        icono(tab, "Icono", Place{{0, 0.5f}, {28, 0}, {42, 42}, Vec2{0.5f, 0.5f}}, info.icono);
        ui::makeLocalizedText(tab, "Nombre", Place{{0, 0.5f}, {52, 0}, {118, 62}, Vec2{0, 0.5f}},
                              EquipmentMenuController::claveRama(tipo), 16, TextAlign::MiddleLeft, kTexto);
        auto& bt = tab.addComponent<BotonEquipamientoMenu>();
        bt.miPanel = tipo;
        bt.controlador = &menu;
        Button& b = *tab.getComponent<Button>();
        BotonEquipamientoMenu* btp = &bt;
        b.onClick.subscribe(b, [btp] { btp->moverme(); });
        conSonido(b);
        menu.buttons.push_back(tab.getComponent<RectTransform>());
        GameObject& barra = ui::makeImage(tab, "Marca", Place{{0.5f, 0}, {0, 7}, {136, 7}, Vec2{0.5f, 0.5f}}, "white", kOro);
        imagen(barra).raycastTarget = false;
        barra.setActive(i == 0);
        marca.marcas.push_back(&barra);

        // The branch page and its tree.
        GameObject& pagina = ui::makeRect(panel, std::string("Pagina") + info.pestana,
                                          centro({static_cast<float>(i) * kSeparacionRamas, 0}, {kAnchoRamas, kAltoRamas}));
        const std::vector<Vec2> pos = posicionesNodos(info.rama);
        dibujarArbol(pagina, info.rama, pos);
        for (int k = 1; k <= numMejoras(info.rama); ++k) {
            // The bomb upgrades take the three bomb pictures in turn.
            const std::string sprite = info.rama == Rama::Bom ? "pickup_bomb" + std::to_string(k) : info.icono;
            nodo(pagina, tienda, menu, info.rama, k, pos[static_cast<std::size_t>(k - 1)], sprite.c_str());
        }
        if (tieneMedio(info.rama))
            ui::makeLocalizedText(pagina, "CualquierOrden", centro({0, -170}, {1100, 36}), "EQUIPMENT_MENU_ANY_ORDER",
                                  22, TextAlign::MiddleCenter, kTextoSuave);
    }
    leyenda(page, tienda);
    panelCompra(page, menu);
    panelExito(page, menu);

    // The first branch is the one shown at the start.
    menu.lastSelected = Pagina::B;
    menu.changeScaleButton(menu.buttons[0], menu.selectedScale);
}

}  // namespace lapida::content
