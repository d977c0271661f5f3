// The settings panel's contents, inside the menu's frame "PanelAjustes" (900 x 600).
//
// Objects found by name: "SliderVolumen", "DesplegableIdiomas", "NombreActual", "CampoNombre",
// "BotonCambiarNombre", "MotivoNombre", "PanelVincularGoogle" with "BotonVincularGoogle" and
// "BotonInfoGoogle", "InfoGoogle", "PanelDesvincularGoogle" with "BotonDesvincularGoogle",
// "AvisoGoogle".
#include "content/menu/MenuPages.h"
#include "localization/LocalizedText.h"
#include "menus/SettingsController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida::content {

namespace {

constexpr Color kSuave{0.80f, 0.78f, 0.88f, 1};
constexpr Color kAviso{1.0f, 0.80f, 0.45f, 1};
constexpr float kXEtiqueta = -300;  // captions in a left column, controls to their right
// Captions are 220 wide and the slider and dropdown 520, so centred on these two points the
// captions span x -410 to -190 and the controls -170 to 350, inside a frame that reaches 450 on
// either side.
constexpr float kXControl = 90;

// Dereferences without a check, so it must be given an object that carries a Button, such as one
// just returned by makeButton or makeLocalizedButton.
Button& boton(GameObject& o) { return *o.getComponent<Button>(); }

}  // namespace

// The controller is added before any widget, so each widget can be stored in its fields as soon as
// it is made. The build order otherwise follows the rows from top to bottom, and the parts shown
// only in certain states are switched off right after they are wired.
void buildSettingsPanel(Engine&, GameObject& panel) {
    using ui::Place;
    auto& sc = panel.addComponent<SettingsController>();
    sc.settingsPanel = &panel;
    // The click handlers outlive this function, so they carry the controller's address by value.
    // That address is good only while the component exists.
    SettingsController* c = &sc;

    ui::makeLocalizedText(panel, "Titulo", Place::centre({0, 250}, {600, 60}), "SETTINGS_TITLE", 40);

    ui::makeLocalizedText(panel, "EtiquetaVolumen", Place::centre({kXEtiqueta, 170}, {220, 50}),
                          "SETTINGS_VOLUME", 26, TextAlign::MiddleLeft, kSuave);
    GameObject& vol = ui::makeSlider(panel, "SliderVolumen", Place::centre({kXControl, 170}, {520, 48}));
    sc.volumeSlider = vol.getComponent<Slider>();

    ui::makeLocalizedText(panel, "EtiquetaIdioma", Place::centre({kXEtiqueta, 95}, {220, 50}),
                          "SETTINGS_LANGUAGE", 26, TextAlign::MiddleLeft, kSuave);
    // Option 0 is Español and option 1 is English. They are plain text and not localization keys,
    // so each language is listed under its own name whichever one is in use; changing the order
    // changes what an index means.
    GameObject& idiomas = ui::makeDropdown(panel, "DesplegableIdiomas", Place::centre({kXControl, 95}, {520, 64}),
                                           {"Español", "English"}, 26);
    sc.desplegableIdiomas = idiomas.getComponent<Dropdown>();

    ui::makeLocalizedText(panel, "EtiquetaNombre", Place::centre({kXEtiqueta, 20}, {220, 50}), "SETTINGS_NAME",
                          26, TextAlign::MiddleLeft, kSuave);
    // Built empty, because the name is not known here; the controller receives the Text through
    // textUsername.
    GameObject& actual = ui::makeText(panel, "NombreActual", Place::centre({kXControl, 20}, {520, 50}), "", 30,
                                      TextAlign::MiddleLeft);
    actual.getComponent<Text>()->setFontStyle(FontStyle::Bold);
    sc.textUsername = actual.getComponent<Text>();
    GameObject& campo =
        ui::makeInputField(panel, "CampoNombre", Place::centre({-90, -50}, {560, 70}), "", 28);
    // Without an InputField the length limit, the placeholder and the controller's reference are
    // all skipped together.
    if (InputField* f = campo.getComponent<InputField>()) {
        f->characterLimit = 25;
        if (Text* ph = f->placeholder.get()) {
            // The field was created with an empty placeholder string, so the wording comes from a
            // LocalizedText added to the placeholder's own object and pointed at its Text.
            auto& lt = ph->gameObject().addComponent<LocalizedText>("SETTINGS_NAME_PLACEHOLDER");
            lt.text = ph;
        }
        sc.inputFieldUsername = f;
    }
    GameObject& guardar = ui::makeLocalizedButton(panel, "BotonCambiarNombre", Place::centre({300, -50}, {220, 70}),
                                                  "SETTINGS_NAME_SAVE", 26);
    boton(guardar).onClick.subscribe(sc, [c] { c->SetUsername(); });
    sc.changeUsernameButton = &guardar;
    GameObject& motivo = ui::makeLocalizedText(panel, "MotivoNombre", Place::centre({0, -108}, {820, 36}),
                                               "SETTINGS_NAME_SHORT", 22, TextAlign::MiddleCenter, kAviso);
    sc.motivoNombre = motivo.getComponent<LocalizedText>();
    // The row has its own strip, y -126 to -90, between the name field (down to -85) and the
    // Google panel (from -140), so showing it moves nothing else.
    motivo.setActive(false);

    // This panel and PanelDesvincularGoogle have the same place and size, so only one of them may
    // be active at a time. The panel starts in the unlinked state: this one on, the other off.
    GameObject& vincular = ui::makeRect(panel, "PanelVincularGoogle", Place::centre({0, -185}, {840, 90}));
    GameObject& textoVincular = ui::makeLocalizedText(vincular, "Texto", Place::centre({-150, 0}, {520, 86}),
                                                      "SETTINGS_GOOGLE_NOT_LINKED", 21, TextAlign::MiddleLeft, kSuave);
    textoVincular.getComponent<Text>()->setWrap(true);
    GameObject& link = ui::makeLocalizedButton(vincular, "BotonVincularGoogle", Place::centre({225, 0}, {230, 76}),
                                               "SETTINGS_GOOGLE_LINK", 22);
    boton(link).onClick.subscribe(sc, [c] { c->LinkAccountToGoogle(); });
    // The "?" needs no translation, hence makeButton. It spans x 350 to 420, ending at the panel's
    // right edge, and leaves 10 units after the link button, which ends at 340.
    GameObject& info = ui::makeButton(vincular, "BotonInfoGoogle", Place::centre({385, 0}, {70, 70}), "?", 32);
    boton(info).onClick.subscribe(sc, [c] { c->activarInfoLinkGoogle(); });
    sc.linkGooglePanel = &vincular;

    GameObject& desvincular = ui::makeRect(panel, "PanelDesvincularGoogle", Place::centre({0, -185}, {840, 90}));
    ui::makeLocalizedText(desvincular, "Texto", Place::centre({-150, 0}, {520, 86}), "SETTINGS_GOOGLE_LINKED", 22,
                          TextAlign::MiddleLeft, kSuave);
    GameObject& unlink = ui::makeLocalizedButton(desvincular, "BotonDesvincularGoogle",
                                                 Place::centre({260, 0}, {300, 76}), "SETTINGS_GOOGLE_UNLINK", 22);
    // Unlinking goes through the controller's deleteAccount(), so what this button does to the
    // account is decided there.
    boton(unlink).onClick.subscribe(sc, [c] { c->deleteAccount(); });
    sc.unlinkGooglePanel = &desvincular;
    desvincular.setActive(false);

    GameObject& aviso = ui::makeLocalizedText(panel, "AvisoGoogle", Place::centre({0, -255}, {820, 36}),
                                              "SETTINGS_GOOGLE_ERROR", 21, TextAlign::MiddleCenter, kAviso);
    sc.avisoGoogle = aviso.getComponent<LocalizedText>();
    aviso.setActive(false);

    // The explanation sits over the name rows while it is open.
    GameObject& caja = ui::makeImage(panel, "InfoGoogle", Place::centre({0, -40}, {820, 170}), "panel",
                                     Color{0.10f, 0.08f, 0.15f, 0.97f});
    GameObject& textoInfo = ui::makeLocalizedText(caja, "Texto", Place::fill(20), "SETTINGS_GOOGLE_INFO", 22,
                                                  TextAlign::MiddleCenter);
    textoInfo.getComponent<Text>()->setWrap(true);
    sc.infoLinkGoogle = &caja;
    // Starts closed; the controller reaches it through infoLinkGoogle. The box spans y -125 to 45
    // and the Google panel begins at -140, so the "?" button stays uncovered while the explanation
    // is open.
    caja.setActive(false);
}

}  // namespace lapida::content
