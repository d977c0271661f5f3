// "MainMenu": five pages on one tall panel (HOME, MAPS, RANKING, EQUIPMENT, SHOP, 740 apart on Y)
// with a tab bar on the left, the settings panel and the reward notice over them.
//
// Objects found by name (the bot, tests, the other pages' builders):
//   tabs           "TabHome", "TabMapas", "TabRankings", "TabEquipamiento", "TabTienda"
//   home page      "BotonJugar" (starts the chosen map), "BotonCambiarMapa" (goes to MAPS),
//                  "BotonAjustes" (opens the settings), "BotonSonido" (mutes the music),
//                  "NombreJugador", "TextoDuplicador", "MapSelectedText", "MapBackground"
//   maps page      "BotonMapa1", "BotonMapa2", "BotonMapa3" (each chooses its map)
//   pages          "PaginaHome", "PaginaMapas", "PaginaRankings", "PaginaEquipamiento",
//                  "PaginaTienda" (1480 x 740 each, under "PanelPaginas")
//   settings       "CanvasAjustes" (inactive until opened), its frame "PanelAjustes" and
//                  "BotonCerrarAjustes"
//   reward notice  "PanelInformativo" (inactive), "PanelInformativoMoneda",
//                  "PanelInformativoDuplicador", "TextoCantidad", "BotonCerrarNotificacion"
//   coins          "TextoMonedas" (top bar, every page)
#include "content/MenuScenes.h"

#include <array>

#include "content/menu/MenuPages.h"
#include "localization/LocalizedText.h"
#include "menus/MainMenuController.h"
#include "menus/MapSelector.h"
#include "menus/MenuDecorations.h"
#include "menus/ScrollMenu.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida::content {

namespace {

using ui::Place;

// Colours of the menu, on the game's palette: night violet behind, bone text, gold for play.
constexpr Color kFondo{0.09f, 0.07f, 0.13f, 1};
constexpr Color kTexto{0.93f, 0.89f, 0.80f, 1};
constexpr Color kTextoSuave{0.72f, 0.68f, 0.78f, 1};
constexpr Color kOro{1.0f, 0.80f, 0.30f, 1};

// The tab bar: five tabs down the left edge; the bar starts 40 units off-screen so a tab at
// showPosition (0) shows 120 units and the selected one at hidePosition (60) 180.
constexpr float kBarraX = -40;
constexpr Vec2 kPestana{160, 128};
// What the tab bar and the title leave to a page's own content (page coordinates).
constexpr float kIzquierdaLibre = 200;
constexpr float kArribaLibre = 96;

/// Pinned at `anchor` of the parent with the rectangle's centre `pos` away.
Place en(Vec2 anchor, Vec2 pos, Vec2 size) { return Place{anchor, pos, size, Vec2{0.5f, 0.5f}}; }

struct Pagina {
    ScrollMenu::PanelType tipo;
    const char* objeto;  // the page object
    const char* pestana;  // its tab button
    const char* claveTab;
    const char* claveTitulo;
    const char* icono;
};
// Top to bottom as the panel stacks them (RANKING above MAPS above HOME...), so a tab's place in
// the bar says which way the pages slide.
constexpr std::array<Pagina, 5> kPaginas{{
    {ScrollMenu::PanelType::RANKING, "PaginaRankings", "TabRankings", "MENU_TAB_RANKING",
     "MENU_TITLE_RANKING", "icon_trophy"},
    {ScrollMenu::PanelType::MAPS, "PaginaMapas", "TabMapas", "MENU_TAB_MAPS", "MENU_TITLE_MAPS",
     "icon_map"},
    {ScrollMenu::PanelType::HOME, "PaginaHome", "TabHome", "MENU_TAB_HOME", "MENU_TITLE_HOME",
     "icon_home"},
    {ScrollMenu::PanelType::EQUIPMENT, "PaginaEquipamiento", "TabEquipamiento", "MENU_TAB_EQUIPMENT",
     "MENU_TITLE_EQUIPMENT", "icon_upgrade"},
    {ScrollMenu::PanelType::SHOP, "PaginaTienda", "TabTienda", "MENU_TAB_SHOP", "MENU_TITLE_SHOP",
     "icon_coin"},
}};

/// Every menu control clicks.
void conSonido(Button& b) {
    b.onClick.subscribe(b, [] {
        if (generalSoundController::instance) generalSoundController::instance->playButton();
    });
}

Button& boton(GameObject& o) {
    Button* b = o.getComponent<Button>();
    conSonido(*b);
    return *b;
}

/// The menu's music and control sounds, made once and kept for the whole game so the music
/// pauses in a map and goes on in every other scene.
void asegurarSonidoMenu(Engine& e) {
    if (generalSoundController::instance) return;
    GameObject& o = e.createObject("generalSoundController");
    e.dontDestroyOnLoad(&o);
    auto fuente = [&](const char* nombre, const char* clip, float volumen, bool bucle) {
        GameObject& h = e.createObject(nombre, &o);
        auto& s = h.addComponent<AudioSource>();
        s.clip = clip;
        s.volume = volumen;  // the full volume; the player's setting scales it
        s.loop = bucle;
        return &s;
    };
    // Quiet music under the buttons, so a click always reads over it.
    AudioSource* musica = fuente("Musica", "menu_music_loop", 0.45f, true);
    AudioSource* normal = fuente("Boton", "button", 0.8f, false);
    AudioSource* slider = fuente("Slider", "slider", 0.6f, false);
    AudioSource* moneda = fuente("Moneda", "coin", 0.9f, false);
    AudioSource* caja = fuente("Caja", "cash_register", 0.9f, false);
    auto& c = o.addComponent<generalSoundController>();
    c.sourceMenu = musica;
    c.normalButton = normal;
    c.sliderButton = slider;
    c.coinSound = moneda;
    c.cajaRegistradoraSound = caja;
    // The controller reads its sources' volumes when it wakes: it must wake after them.
}

/// A panel that hides what lies under it: the panel sprite over a solid backing inside its border.
GameObject& marcoOpaco(GameObject& padre, std::string nombre, const Place& p) {
    Place dentro = p;
    dentro.size = {p.size.x - 24, p.size.y - 24};  // clear of the rounded corners
    GameObject& fondo = ui::makeImage(padre, nombre + "Fondo", dentro, "white", Color{44 / 255.0f, 38 / 255.0f, 66 / 255.0f, 1});  // the panel colour
    fondo.getComponent<Image>()->raycastTarget = false;
    return ui::makeImage(padre, std::move(nombre), p, "panel");
}

GameObject& tarjeta(GameObject& padre, std::string nombre, const Place& p) {
    GameObject& o = ui::makeImage(padre, std::move(nombre), p, "panel");
    return o;
}

void construirHome(Engine& e, GameObject& pagina, MainMenuController& ctl, MapSelector& selector,
                   ScrollMenu& menu, GameObject& ajustes) {
    // Zombies shuffling along the bottom edge, behind the cards.
    GameObject& fila = ui::makeRect(pagina, "Zombies", en({0.5f, 0}, {0, 84}, {1480, 88}));
    const std::array<float, 3> inicio{-900, -300, 350};
    for (std::size_t i = 0; i < inicio.size(); ++i) {
        GameObject& z = ui::makeImage(fila, "Zombie" + std::to_string(i), Place::centre({inicio[i], 0}, {84, 84}),
                                      "zombie_walk_0", Color{1, 1, 1, 0.5f});
        z.getComponent<Image>()->raycastTarget = false;
        z.getComponent<Image>()->preserveAspect = true;
        auto& anim = z.addComponent<Animator>();
        anim.addState("walk", {"zombie_walk_0", "zombie_walk_1", "zombie_walk_2", "zombie_walk_3"}, 6);
        auto& az = z.addComponent<AnimationZombies>();
        az.startPosition = -860;  // just off the left edge
        az.desiredPosition = 860;
        az.speed = 38 + 9 * static_cast<float>(i);
    }

    // Two tombstones in the empty corner, where the walkers come from.
    for (auto [x, lado] : {std::pair{-520.0f, 74.0f}, std::pair{-400.0f, 60.0f}}) {
        GameObject& l = ui::makeImage(pagina, "Lapida" + std::to_string(static_cast<int>(-x)),
                                      Place::centre({x, -250}, {lado, lado}), "tombstone", Color{1, 1, 1, 0.7f});
        l.getComponent<Image>()->preserveAspect = true;
        l.getComponent<Image>()->raycastTarget = false;
    }

    // Player card, left: name, multiplier and the sound and settings buttons.
    GameObject& jugador = tarjeta(pagina, "TarjetaJugador", Place::centre({-300, 60}, {400, 400}));
    ui::makeLocalizedText(jugador, "EtiquetaJugador", en({0.5f, 1}, {0, -40}, {360, 34}), "HOME_MENU_PLAYER", 22,
                          TextAlign::MiddleCenter, kTextoSuave);
    GameObject& nombre = ui::makeText(jugador, "NombreJugador", en({0.5f, 1}, {0, -84}, {360, 52}), "", 36,
                                      TextAlign::MiddleCenter, kTexto);
    // A new player has no name until it picks one in the settings.
    ctl.avisoSinNombre = &ui::makeLocalizedText(jugador, "SinNombre", en({0.5f, 1}, {0, -84}, {360, 52}),
                                                "HOME_MENU_NO_NAME", 22, TextAlign::MiddleCenter, kTextoSuave);
    nombre.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    ctl.usernameText = nombre.getComponent<Text>();

    GameObject& multi = ui::makeImage(jugador, "Multiplicador", Place::centre({0, 6}, {360, 104}), "white",
                                      Color{0.07f, 0.06f, 0.10f, 0.55f});
    ui::makeImage(multi, "Icono", en({0, 0.5f}, {56, 0}, {76, 76}), "icon_multiplier");
    ui::makeLocalizedText(multi, "Etiqueta", Place{{0, 0.5f}, {108, 18}, {244, 34}, Vec2{0, 0.5f}},
                          "HOME_MENU_MULTIPLIER", 20, TextAlign::MiddleLeft, kTextoSuave);
    GameObject& dup = ui::makeText(multi, "TextoDuplicador", Place{{0, 0.5f}, {108, -18}, {244, 44}, Vec2{0, 0.5f}},
                                   "0", 36, TextAlign::MiddleLeft, kOro);
    dup.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    ctl.duplicadorText = dup.getComponent<Text>();

    GameObject& sonido = ui::makeButton(jugador, "BotonSonido", en({0.5f, 0}, {-80, 70}, {120, 96}), "");
    sonido.findChild("Text")->setActive(false);
    GameObject& iconoSonido = ui::makeImage(sonido, "Icono", Place::fill(18), "icon_sound_on");
    iconoSonido.getComponent<Image>()->preserveAspect = true;
    iconoSonido.getComponent<Image>()->raycastTarget = false;
    auto& mute = sonido.addComponent<ControlarSonido>();
    mute.sonidoIm = "icon_sound_on";
    mute.mute = "icon_sound_off";
    mute.boton = iconoSonido.getComponent<Image>();
    if (generalSoundController::instance) {
        mute.sonidoFondo = generalSoundController::instance->sourceMenu;
        if (mute.sonidoFondo && mute.sonidoFondo->mute) mute.boton->setSprite(mute.mute);
    }
    ControlarSonido* m = &mute;
    boton(sonido).onClick.subscribe(mute, [m] { m->CambiarSonido(); });

    GameObject& gear = ui::makeButton(jugador, "BotonAjustes", en({0.5f, 0}, {80, 70}, {120, 96}), "");
    gear.findChild("Text")->setActive(false);
    GameObject& iconoGear = ui::makeImage(gear, "Icono", Place::fill(18), "icon_settings");
    iconoGear.getComponent<Image>()->preserveAspect = true;
    iconoGear.getComponent<Image>()->raycastTarget = false;
    GameObject* panelAjustes = &ajustes;
    boton(gear).onClick.subscribe(gear, [panelAjustes] { panelAjustes->setActive(true); });

    // Map card, right: the chosen map's picture and name, and the way to change it.
    GameObject& mapa = tarjeta(pagina, "TarjetaMapa", Place::centre({330, 70}, {700, 420}));
    ui::makeLocalizedText(mapa, "EtiquetaMapa", Place{{0, 1}, {36, -18}, {400, 44}, Vec2{0, 1}},
                          "HOME_MENU_SELECTED_MAP", 24, TextAlign::MiddleLeft, kTextoSuave);
    GameObject& fondo = ui::makeImage(mapa, "MapBackground", Place::centre({0, -8}, {520, 292}), "map_preview_house");
    fondo.getComponent<Image>()->raycastTarget = false;
    GameObject& nombreMapa = ui::makeLocalizedText(mapa, "MapSelectedText", en({0.5f, 0}, {0, 30}, {600, 48}),
                                                   MapSelector::kKeyMap1, 34, TextAlign::MiddleCenter, kTexto);
    nombreMapa.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    selector.textMap = nombreMapa.getComponent<LocalizedText>();
    selector.mapBackgroundImage = fondo.getComponent<Image>();

    GameObject& cambiar = ui::makeLocalizedButton(mapa, "BotonCambiarMapa", en({1, 1}, {-120, -40}, {200, 56}),
                                                  "HOME_MENU_CHANGE_MAP", 20);
    ScrollMenu* sm = &menu;
    boton(cambiar).onClick.subscribe(cambiar, [sm] { sm->Mapas(); });

    // The play button under the map, the biggest thing on the page.
    GameObject& jugar = ui::makeLocalizedButton(pagina, "BotonJugar", Place::centre({330, -245}, {460, 110}),
                                                "HOME_MENU_PLAY", 48);
    jugar.getComponent<Image>()->setColor(kOro);
    jugar.findChild("Text")->getComponent<Text>()->setColor(Color{0.18f, 0.10f, 0.06f, 1});
    auto& pulso = jugar.findChild("Text")->addComponent<TextMovement>();
    pulso.velocity = 8;  // a slow breath, not a blink
    pulso.desiredValue = 54;
    MainMenuController* c = &ctl;
    boton(jugar).onClick.subscribe(jugar, [c] { c->loadLevel(); });

    (void)e;
}

void construirMapas(GameObject& pagina, ScrollMenu& menu) {
    struct Mapa {
        const char* boton;
        MapSelector::map valor;
        const char* clave;
        const char* descripcion;
        const char* vista;
        float x;
    };
    const float centro = (kIzquierdaLibre - 740 + 740) / 2;  // the middle of the free width
    for (const Mapa& m :
         {Mapa{"BotonMapa1", MapSelector::map::map1, MapSelector::kKeyMap1, "MAPS_MENU_MAP1_DESCRIPTION",
               "map_preview_house", centro - 400},
          Mapa{"BotonMapa2", MapSelector::map::map2, MapSelector::kKeyMap2, "MAPS_MENU_MAP2_DESCRIPTION",
               "map_preview_restaurant", centro},
          Mapa{"BotonMapa3", MapSelector::map::map3, "MAPS_MENU_MAP3_GRAVEYARD", "MAPS_MENU_MAP3_DESCRIPTION",
               "map_preview_graveyard", centro + 400}}) {
        GameObject& b = ui::makeButton(pagina, m.boton, Place::centre({m.x, -30}, {370, 470}), "");
        b.findChild("Text")->setActive(false);
        b.getComponent<Image>()->setSprite("panel");
        b.getComponent<Button>()->pressedSprite.clear();
        GameObject& vista = ui::makeImage(b, "Vista", en({0.5f, 1}, {0, -115}, {330, 186}), m.vista);
        vista.getComponent<Image>()->raycastTarget = false;
        GameObject& nombre = ui::makeLocalizedText(b, "Nombre", en({0.5f, 1}, {0, -244}, {340, 44}), m.clave, 30,
                                                   TextAlign::MiddleCenter, kTexto);
        nombre.getComponent<Text>()->setFontStyle(FontStyle::Bold);
        ui::makeLocalizedText(b, "Descripcion", en({0.5f, 1}, {0, -322}, {330, 100}), m.descripcion, 20,
                              TextAlign::UpperCenter, kTextoSuave);
        GameObject& marca = ui::makeImage(b, "Elegido", en({0.5f, 0}, {0, 44}, {210, 52}), "button");
        marca.getComponent<Image>()->raycastTarget = false;
        ui::makeLocalizedText(marca, "Texto", Place::fill(4), "MAPS_MENU_SELECTED", 22, TextAlign::MiddleCenter,
                              kTexto)
            .getComponent<Text>()
            ->setFontStyle(FontStyle::Bold);
        auto& mb = b.addComponent<MapButton>();
        mb.mapa = m.valor;
        mb.marcaSeleccion = &marca;
        MapButton* p = &mb;
        ScrollMenu* sm = &menu;
        // Choosing a map takes the player back home, to the play button.
        boton(b).onClick.subscribe(mb, [p, sm] {
            p->cambiarMapa();
            sm->Jugar();
        });
    }
}

void construirAjustes(Engine& e, GameObject& canvasAjustes) {
    GameObject& velo = ui::makeImage(canvasAjustes, "Velo", Place::fill(), "white", Color{0, 0, 0, 0.6f});
    (void)velo;  // takes the presses meant for the menu beneath
    GameObject& panel = marcoOpaco(canvasAjustes, "PanelAjustes", Place::centre({0, 0}, {900, 600}));
    GameObject& cerrar =
        ui::makeButton(panel, "BotonCerrarAjustes", Place{{1, 1}, {-10, -10}, {76, 76}, Vec2{1, 1}}, "X", 32);
    GameObject* raiz = &canvasAjustes;
    boton(cerrar).onClick.subscribe(cerrar, [raiz] { raiz->setActive(false); });
    canvasAjustes.addComponent<KeyboardNavigation>().onBack = [raiz] { raiz->setActive(false); };
    buildSettingsPanel(e, panel);
}

void construirNotificacion(GameObject& canvas, MainMenuController& ctl) {
    GameObject& aviso = ui::makeRect(canvas, "PanelInformativo", Place::fill());
    ui::makeImage(aviso, "Velo", Place::fill(), "white", Color{0, 0, 0, 0.55f});
    GameObject& marco = marcoOpaco(aviso, "Marco", Place::centre({0, 0}, {540, 460}));
    GameObject& titulo = ui::makeLocalizedText(marco, "Titulo", en({0.5f, 1}, {0, -60}, {500, 60}),
                                               "REWARD_NOTICE_TITLE", 40, TextAlign::MiddleCenter, kOro);
    titulo.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& moneda = ui::makeImage(marco, "PanelInformativoMoneda", Place::centre({0, 40}, {130, 130}), "icon_coin");
    GameObject& dup =
        ui::makeImage(marco, "PanelInformativoDuplicador", Place::centre({0, 40}, {130, 130}), "icon_multiplier");
    GameObject& cantidad = ui::makeText(marco, "TextoCantidad", Place::centre({0, -64}, {480, 60}), "", 44,
                                        TextAlign::MiddleCenter, kTexto);
    cantidad.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& cerrar = ui::makeLocalizedButton(marco, "BotonCerrarNotificacion", en({0.5f, 0}, {0, 70}, {260, 76}),
                                                 "REWARD_NOTICE_CLOSE", 30);
    MainMenuController* c = &ctl;
    boton(cerrar).onClick.subscribe(cerrar, [c] { c->cerrarNotificacion(); });
    auto& teclas = aviso.addComponent<KeyboardNavigation>();
    teclas.onBack = [c] { c->cerrarNotificacion(); };
    teclas.firstSelected = cerrar.getComponent<Button>();
    ctl.panelInformativo = &aviso;
    ctl.panelInformativoMoneda = &moneda;
    ctl.panelInformativoDuplicador = &dup;
    ctl.textoCantidad = cantidad.getComponent<Text>();
    aviso.setActive(false);
}

}  // namespace

void buildMainMenuScene(Engine& e) {
    asegurarSonidoMenu(e);

    // The map choice; after a run the first selector lives on and this copy removes itself.
    GameObject& sel = e.createObject("MapSelector");
    auto& selector = sel.addComponent<MapSelector>();
    selector.spriteMapImages = {"map_preview_house", "map_preview_restaurant"};

    // No world here: the camera only paints the whole screen in the menu's colour (no black bars
    // on screens of another shape).
    GameObject& camara = e.createObject("Main Camera");
    camara.setTag("MainCamera");
    auto& cam = camara.addComponent<Camera>();
    cam.backgroundColor = kFondo;

    // The menu fills the screen: the tabs and the coins sit at its real edges on wide screens,
    // while the pages keep the reference size in the middle, seen through a window of one page.
    GameObject& canvas = ui::makeCanvas(e, "Canvas");
    canvas.getComponent<Canvas>()->fillScreen = true;
    ui::makeImage(canvas, "Fondo", Place::fill(), "white", kFondo);
    GameObject& ventana =
        ui::makeRect(canvas, "VentanaPaginas", Place::centre({0, 0}, {kReferenceWidth, kReferenceHeight}));
    ventana.addComponent<RectMask>();
    // The tabs and the coins over the pages (what walks across a page passes behind them).
    GameObject& marco = ui::makeRect(canvas, "Marco", Place::centre({0, 0}, {0, kReferenceHeight}));
    {
        RectTransform* rt = marco.getComponent<RectTransform>();
        rt->anchorMin = {0, 0.5f};  // the screen's whole width, one page high
        rt->anchorMax = {1, 0.5f};
    }

    // The pages, on one panel that slides on Y. A page's place on the panel is minus the panel
    // position that shows it.
    GameObject& panel = ui::makeRect(ventana, "PanelPaginas", Place::centre({0, ScrollMenu::kPanelPositions[0]},
                                                                           {kReferenceWidth, kReferenceHeight}));
    auto& menu = canvas.addComponent<ScrollMenu>();
    menu.panel = panel.getComponent<RectTransform>();
    menu.buttons.assign(5, nullptr);
    menu.panelNames.assign(5, nullptr);

    auto& ctlObj = e.createObject("Controller");
    auto& ctl = ctlObj.addComponent<MainMenuController>();

    // The fixed frame: title strip and coins on top, tab bar on the left.
    GameObject& monedas =
        ui::makeImage(marco, "Monedas", Place{{1, 1}, {-24, -14}, {230, 56}, Vec2{1, 1}}, "panel");
    ui::makeImage(monedas, "Icono", en({0, 0.5f}, {34, 0}, {44, 44}), "icon_coin");
    GameObject& textoMonedas = ui::makeText(monedas, "TextoMonedas", Place{{0, 0.5f}, {64, 0}, {150, 48}, Vec2{0, 0.5f}},
                                            "0", 30, TextAlign::MiddleLeft, kOro);
    textoMonedas.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    textoMonedas.addComponent<ActualizarMonedas>().texto = textoMonedas.getComponent<Text>();

    GameObject& pestanas = ui::makeRect(marco, "Pestanas", Place{{0, 0.5f}, {kBarraX, 0}, {kPestana.x, kReferenceHeight}, Vec2{0, 0.5f}});

    GameObject* paginas[5] = {};
    for (std::size_t i = 0; i < kPaginas.size(); ++i) {
        const Pagina& p = kPaginas[i];
        const auto k = static_cast<std::size_t>(p.tipo);
        GameObject& pagina = ui::makeRect(panel, p.objeto, Place::centre({0, -ScrollMenu::kPanelPositions[k]},
                                                                         {kReferenceWidth, kReferenceHeight}));
        paginas[k] = &pagina;

        const float y = kReferenceHeight / 2 - 74 - static_cast<float>(i) * 148.0f;
        GameObject& tab = ui::makeButton(pestanas, p.pestana, Place{{0, 0.5f}, {0, y}, kPestana, Vec2{0, 0.5f}}, "");
        tab.getComponent<Image>()->setSprite("panel");
        tab.getComponent<Button>()->pressedSprite.clear();
        tab.findChild("Text")->setActive(false);
        GameObject& icono = ui::makeImage(tab, "Icono", en({0, 0.5f}, {100, 14}, {58, 58}), p.icono);
        icono.getComponent<Image>()->raycastTarget = false;
        icono.getComponent<Image>()->preserveAspect = true;
        ui::makeLocalizedText(tab, "Nombre", en({0, 0.5f}, {100, -36}, {116, 28}), p.claveTab, 18,
                              TextAlign::MiddleCenter, kTexto);
        RectTransform* rt = tab.getComponent<RectTransform>();
        rt->anchoredPosition.x = p.tipo == ScrollMenu::PanelType::HOME ? menu.hidePosition : menu.showPosition;
        menu.buttons[k] = rt;

        GameObject& titulo = ui::makeLocalizedText(ventana, std::string("Titulo") + p.objeto,
                                                   en({0.5f, 1}, {62, -44}, {700, 64}),
                                                   p.claveTitulo, 40, TextAlign::MiddleCenter, kTexto);
        Text* t = titulo.getComponent<Text>();
        t->setFontStyle(FontStyle::Bold);
        if (p.tipo == ScrollMenu::PanelType::HOME) {  // the game's name, in gold, on the home page
            t->setColor(kOro);
            t->setFontSize(48);
        }
        t->setAlpha(p.tipo == ScrollMenu::PanelType::HOME ? 1.0f : 0.0f);
        menu.panelNames[k] = t;

        ScrollMenu* sm = &menu;
        const ScrollMenu::PanelType tipo = p.tipo;
        boton(tab).onClick.subscribe(tab, [sm, tipo] { sm->show(tipo); });
    }

    // Settings and the reward notice sit over everything.
    GameObject& canvasAjustes = ui::makeCanvas(e, "CanvasAjustes", 20);
    canvasAjustes.getComponent<Canvas>()->fillScreen = true;  // the veil covers the whole screen
    construirAjustes(e, canvasAjustes);
    canvasAjustes.setActive(false);
    GameObject& canvasAviso = ui::makeCanvas(e, "CanvasNotificacion", 30);
    canvasAviso.getComponent<Canvas>()->fillScreen = true;
    construirNotificacion(canvasAviso, ctl);

    construirHome(e, *paginas[0], ctl, selector, menu, canvasAjustes);
    // Keys and pad: the play button first; back from any page goes home.
    auto& teclas = canvas.addComponent<KeyboardNavigation>();
    teclas.firstSelected = e.findIncludingInactive("BotonJugar")->getComponent<Button>();
    ScrollMenu* sm = &menu;
    teclas.onBack = [sm] {
        if (sm->lastSelected != ScrollMenu::PanelType::HOME) sm->Jugar();
    };
    construirMapas(*paginas[1], menu);
    buildRankingPage(e, *paginas[2]);
    buildEquipmentPage(e, *paginas[3]);
    buildShopPage(e, *paginas[4]);
    if (GameObject* rama = e.findIncludingInactive("TextoNombreRamaMejora"))
        menu.textoNombreRamaMejora = rama->getComponent<Text>();
    openStartPage(e);  // --menu-page
}

}  // namespace lapida::content
