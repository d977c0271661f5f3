#pragma once
// The equipment page: the seven upgrade branches side by side on a sideways panel, one shown at a
// time under its title, and the buy panel that an upgrade button opens (title, description,
// price, buy button) with the success panel that a purchase opens on top of it.
//
// The buy button has three states: hidden for an owned upgrade, shown but disabled for a locked
// one or one the player cannot pay, shown and enabled only for a buyable upgrade the coins cover.
// The price turns red whenever the coins are short.
#include <string>
#include <string_view>
#include <vector>

#include "menus/SlidingPages.h"
#include "platform/engine/Ref.h"
#include "profile/ReglasMejoras.h"

namespace lapida {

class Button;
class GameObject;
class LocalizedText;
class RectTransform;
class Text;

class EquipmentMenuController : public SlidingPages {
  public:
    enum class PanelType { B = 0, E = 1, L = 2, R = 3, Es = 4, V = 5, Bom = 6 };

    float normalScale = 1;
    float selectedScale = 0.8f;
    /// The panel's X for each branch page, in PanelType order.
    std::vector<float> posiciones;
    PanelType lastSelected = PanelType::V;

    Ref<LocalizedText> nombreRama;
    Ref<GameObject> buyPanel;
    /// Every upgrade button of the page.
    std::vector<Ref<Button>> botonesMejoras;
    Ref<LocalizedText> tituloMejora;
    Ref<LocalizedText> descripcionMejora;
    Ref<Text> precioMejora;
    Ref<Button> botonComprarMejora;
    /// Says why the buy button cannot be used (owned, locked, coins short); hidden when it can.
    /// May be unset.
    Ref<LocalizedText> avisoCompra;
    Mejoras mejora = Mejoras::B0;
    Ref<GameObject> buySuccessPanel;
    Ref<LocalizedText> buyNameText;

    EquipmentMenuController() {
        panelAxis = SlideAxis::X;
        buttonAxis = SlideAxis::Y;
    }

    /// Shows a branch page: slides to it, sets its title, marks its tab and closes the buy panel.
    /// A value outside the seven branches logs "fallo en menu equipamiento" and slides to the first.
    void mover(PanelType panel);
    /// Opens the buy panel for the upgrade named `letra` ("B1" … "Bom3").
    void ShowBuyPanel(std::string_view letra);
    /// The buy button: buys the upgrade shown and opens the success panel.
    void actuar();
    /// Closes the buy panel; the upgrade buttons answer again.
    void HideBuyPanel();

    void changeScaleButton(RectTransform* button, float scale);
    void enableButtons();
    void disableButtons();

    /// "EQUIPMENT_MENU_BOTIQUIN" … for each page.
    static const char* claveRama(PanelType panel);
    /// "EQUIPMENT_MENU_" + name + "_TITLE" / "_DESCRIPTION".
    static std::string claveTitulo(Mejoras m);
    static std::string claveDescripcion(Mejoras m);
    static constexpr const char* kAvisoComprada = "EQUIPMENT_MENU_OWNED";
    static constexpr const char* kAvisoBloqueada = "EQUIPMENT_MENU_NEED_PREVIOUS";
    static constexpr const char* kAvisoMonedas = "EQUIPMENT_MENU_NEED_COINS";

    /// The buy button's state for the upgrade shown (for tests and the bot).
    enum class EstadoCompra { Oculto, Deshabilitado, Habilitado };
    EstadoCompra estadoCompra() const;

  private:
    RectTransform* boton(int i) const;
};

/// A branch tab of the equipment page.
class BotonEquipamientoMenu : public Component {
  public:
    EquipmentMenuController::PanelType miPanel = EquipmentMenuController::PanelType::B;
    Ref<EquipmentMenuController> controlador;
    void moverme();
};

}  // namespace lapida
