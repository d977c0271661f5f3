// The SHOP page: a card for the rewarded ad (what the next ad pays, and the button that shows it)
// and a card for the daily reward, with the coin multiplier still running under them.
//
// Objects found by name (the bot, tests, screenshots):
//   "BotonAnuncio" (shows the ad), "ImagenMoneda" / "ImagenDuplicador" (what it pays),
//   "CantidadAnuncio", "AvisoCargandoAnuncio";
//   "BotonRecompensaDiaria", "TextoRecompensaReclamada"; "TextoDuplicadorTienda"
#include <string>

#include "ads/AdsController.h"
#include "ads/BotonAnuncios.h"
#include "ads/DailyRewardController.h"
#include "content/menu/MenuPages.h"
#include "localization/LocalizedText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida::content {

namespace {

using ui::Place;

constexpr float kCentroX = 100;  // the page's free area, right of the menu's tabs
constexpr Color kTexto{0.93f, 0.89f, 0.80f, 1};
constexpr Color kTextoSuave{0.72f, 0.68f, 0.78f, 1};
constexpr Color kOro{1.0f, 0.80f, 0.30f, 1};

Place centro(Vec2 pos, Vec2 size) { return Place::centre(pos, size); }

// The picture is decoration: it is taken out of pointer hits so that it cannot intercept a press,
// and it keeps the sprite's proportions inside whatever box it is given.
GameObject& icono(GameObject& padre, const char* nombre, const Place& p, const char* sprite) {
    GameObject& o = ui::makeImage(padre, nombre, p, sprite);
    o.getComponent<Image>()->raycastTarget = false;
    o.getComponent<Image>()->preserveAspect = true;
    return o;
}

// Adds a second subscriber beside the button's own action. The sound controller is looked up at
// the moment of the press, so the button also works when none exists.
void conSonido(Button& b) {
    b.onClick.subscribe(b, [] {
        if (generalSoundController::instance) generalSoundController::instance->playButton();
    });
}

GameObject& tituloTarjeta(GameObject& tarjeta, const char* clave) {
    GameObject& t = ui::makeLocalizedText(tarjeta, "Titulo", centro({0, 168}, {520, 56}), clave, 34,
                                          TextAlign::MiddleCenter, kOro);
    t.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    return t;
}

/// Keeps the page's small status lines current: whether an ad is ready, and the double coins
/// still owed by the multiplier.
class EstadoTienda : public Component {
  public:
    Ref<GameObject> cargando;
    // Empty until buildShopPage fills it in, as the text is created after this component; update()
    // skips whichever reference is empty.
    Ref<Text> duplicador;

    // Polls the state each frame instead of being told of changes, and touches the widgets only
    // when what they show differs from what they should show.
    void update() override {
        const AdsController* ads = AdsController::Instance;
        // Counts as not ready when there is no ads controller or no rewarded ad object, so the
        // loading notice stays up in those cases too.
        const bool listo = ads && ads->rewarded && ads->rewarded->isLoaded();
        // The notice must be active exactly when no ad is ready, so activeSelf() equal to listo
        // means it is wrong: with an ad loaded and the notice still on, both are true and it is
        // switched off.
        if (GameObject* c = cargando.get(); c && c->activeSelf() == listo) c->setActive(!listo);
        if (Text* t = duplicador.get()) {
            const DatosJugador* dj = DatosJugador::Dj;
            // A grade of 2 with 5 left reads "x2  5"; with no player profile or no multiplier
            // running it reads "-".
            std::string texto = dj && dj->tieneMulti()
                                    ? "x" + std::to_string(dj->gradoMultiplicador) + "  " +
                                          std::to_string(dj->cantidadMultiplicador)
                                    : "-";
            if (t->text() != texto) t->setText(std::move(texto));
        }
    }
};

// Builds the ad card and also puts EstadoTienda on the page, which buildShopPage relies on
// afterwards.
void tarjetaAnuncio(GameObject& pagina) {
    // The two cards are 580 wide and centred 310 either side of kCentroX: this one spans x -500 to
    // 80 and the daily one 120 to 700, leaving a gap of 40.
    GameObject& tarjeta = ui::makeImage(pagina, "TarjetaAnuncio", centro({kCentroX - 310, -10}, {580, 440}), "panel");
    tituloTarjeta(tarjeta, "SHOP_MENU_AD_TITLE");

    // What the next ad pays: a coin and "coins", or the multiplier and "double coins".
    GameObject& moneda = ui::makeRect(tarjeta, "ImagenMoneda", centro({0, 60}, {520, 140}));
    icono(moneda, "Icono", centro({-150, 0}, {110, 110}), "icon_coin");
    ui::makeLocalizedText(moneda, "Que", Place{{0.5f, 0.5f}, {60, -34}, {300, 40}, Vec2{0, 0.5f}}, "SHOP_MENU_AD_COINS",
                          26, TextAlign::MiddleLeft, kTextoSuave);
    GameObject& duplicador = ui::makeRect(tarjeta, "ImagenDuplicador", centro({0, 60}, {520, 140}));
    icono(duplicador, "Icono", centro({-150, 0}, {110, 110}), "icon_multiplier");
    ui::makeLocalizedText(duplicador, "Que", Place{{0.5f, 0.5f}, {60, -34}, {300, 40}, Vec2{0, 0.5f}},
                          "SHOP_MENU_AD_MULTIPLIER", 26, TextAlign::MiddleLeft, kTextoSuave);
    // The amount is a child of the card and not of either picture group, so it stays visible
    // whichever of the two is switched off.
    GameObject& cantidad = ui::makeText(tarjeta, "CantidadAnuncio", Place{{0.5f, 0.5f}, {-60, 84}, {300, 76}, Vec2{0, 0.5f}},
                                        "", 64, TextAlign::MiddleLeft, kTexto);
    cantidad.getComponent<Text>()->setFontStyle(FontStyle::Bold);

    GameObject& boton = ui::makeLocalizedButton(tarjeta, "BotonAnuncio", centro({0, -92}, {340, 96}),
                                                "SHOP_MENU_AD_BUTTON", 34);
    GameObject& cargando = ui::makeLocalizedText(tarjeta, "AvisoCargandoAnuncio", centro({0, -172}, {520, 36}),
                                                 "SHOP_MENU_AD_LOADING", 22, TextAlign::MiddleCenter, kTextoSuave);

    auto& ba = boton.addComponent<BotonAnuncios>();
    ba.imagenMoneda = &moneda;
    ba.imagenDuplicador = &duplicador;
    ba.textoRecompensa = cantidad.getComponent<Text>();
    // Both groups fill the same rectangle, so the card starts with only the coin group active.
    duplicador.setActive(false);
    Button& b = *boton.getComponent<Button>();
    BotonAnuncios* bap = &ba;
    // BotonAnuncios sits on the same object as the Button, so the captured pointer and the button
    // that uses it share one lifetime.
    b.onClick.subscribe(b, [bap] { bap->verAnuncio(); });
    conSonido(b);

    // Placed on the page and not on the card or the notice: buildShopPage finds it there to hand
    // over the multiplier text, and it does not sit on the object it switches off.
    auto& estado = pagina.addComponent<EstadoTienda>();
    estado.cargando = &cargando;
}

// The card object carries both daily components: DailyRewardController takes the claim, and
// RefrescoDiario is given the button and the "claimed" line to work on.
void tarjetaDiaria(GameObject& pagina) {
    GameObject& tarjeta = ui::makeImage(pagina, "TarjetaDiaria", centro({kCentroX + 310, -10}, {580, 440}), "panel");
    tituloTarjeta(tarjeta, "SHOP_MENU_DAILY_TITLE");
    icono(tarjeta, "Icono", centro({-110, 60}, {110, 110}), "icon_coin");
    // The amount is read from DailyRewardController instead of being typed here, and is turned
    // into text once, as the card is built.
    GameObject& cantidad = ui::makeText(tarjeta, "CantidadDiaria", Place{{0.5f, 0.5f}, {-30, 60}, {260, 80}, Vec2{0, 0.5f}},
                                        std::to_string(DailyRewardController::dailyReward), 64, TextAlign::MiddleLeft, kTexto);
    cantidad.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    GameObject& boton = ui::makeLocalizedButton(tarjeta, "BotonRecompensaDiaria", centro({0, -92}, {340, 96}),
                                                "SHOP_MENU_DAILY_BUTTON", 34);
    GameObject& reclamada = ui::makeLocalizedText(tarjeta, "TextoRecompensaReclamada", centro({0, -172}, {520, 36}),
                                                  "SHOP_MENU_DAILY_CLAIMED", 22, TextAlign::MiddleCenter, kTextoSuave);
    auto& diaria = tarjeta.addComponent<DailyRewardController>();
    auto& refresco = tarjeta.addComponent<RefrescoDiario>();
    refresco.boton = boton.getComponent<Button>();
    refresco.texto = &reclamada;
    Button& b = *boton.getComponent<Button>();
    DailyRewardController* d = &diaria;
    b.onClick.subscribe(b, [d] { d->getDailyReward(); });
}

}  // namespace

// The ad card must be built before the last line, because it adds the EstadoTienda that the
// multiplier text is attached to.
void buildShopPage(Engine&, GameObject& page) {
    tarjetaAnuncio(page);
    tarjetaDiaria(page);
    // The multiplier still running, so a multiplier ad's effect shows here at once.
    ui::makeLocalizedText(page, "DuplicadorTienda", Place{{0.5f, 0.5f}, {kCentroX - 20, -300}, {520, 40}, Vec2{1, 0.5f}},
                          "SHOP_MENU_MULTIPLIER", 26, TextAlign::MiddleRight, kTextoSuave);
    // The row is laid out around the icon: the caption is pinned by its right edge at x 80, the
    // icon spans 98 to 142, and the value is pinned by its left edge at 156, so longer text grows
    // away from the icon on both sides.
    icono(page, "IconoDuplicador", centro({kCentroX + 20, -300}, {44, 44}), "icon_multiplier");
    // Starts with the same "-" that EstadoTienda writes when no multiplier runs, so the row reads
    // correctly before the first update.
    GameObject& valor = ui::makeText(page, "TextoDuplicadorTienda", Place{{0.5f, 0.5f}, {kCentroX + 56, -300}, {300, 44}, Vec2{0, 0.5f}},
                                     "-", 30, TextAlign::MiddleLeft, kOro);
    valor.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    if (auto* estado = page.getComponent<EstadoTienda>()) estado->duplicador = valor.getComponent<Text>();
}

}  // namespace lapida::content
