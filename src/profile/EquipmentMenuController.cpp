/*
 * Runs the equipment menu: sliding between the branch pages and offering one upgrade at a time in
 * the buy panel. A page button calls mover, which slides, renames the page and closes the panel.
 * ShowBuyPanel remembers the chosen upgrade in mejora and sets the price, the buy button and the
 * notice from the price table, the coins and the branch's state; actuar then has ControladorTienda
 * buy that remembered upgrade. The upgrade buttons are disabled while the panel is open and come
 * back through HideBuyPanel.
 */
#include "profile/EquipmentMenuController.h"

#include "localization/LocalizedText.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/ControladorTienda.h"
#include "profile/DatosJugador.h"
#include "profile/TablaTienda.h"

namespace lapida {

namespace {

// Indexed by the number of the PanelType, so the order here must follow that enum.
constexpr const char* kClavesRama[kNumRamas] = {
    "EQUIPMENT_MENU_BOTIQUIN", "EQUIPMENT_MENU_EXPLOSIVOS", "EQUIPMENT_MENU_LANZALLAMAS", "EQUIPMENT_MENU_RELOJ",
    "EQUIPMENT_MENU_ESCUDO",   "EQUIPMENT_MENU_VIDA",       "EQUIPMENT_MENU_BOMBA",
};

bool paginaValida(int i) { return i >= 0 && i < kNumRamas; }

void ponerClave(const Ref<LocalizedText>& etiqueta, std::string clave) {
    if (LocalizedText* t = etiqueta.get()) t->setKey(std::move(clave));
}

// Shows the notice under the price with `clave`, or hides it for an empty key.
void avisar(const Ref<LocalizedText>& aviso, const char* clave) {
    LocalizedText* t = aviso.get();
    if (!t) return;
    // A null key counts as empty, so avisar(aviso, nullptr) hides the notice.
    const bool ver = clave && *clave;
    if (ver) t->key = clave;
    t->gameObject().setActive(ver);
    if (ver) t->LocalizeText();
}

}  // namespace

const char* EquipmentMenuController::claveRama(PanelType panel) {
    int i = static_cast<int>(panel);
    return paginaValida(i) ? kClavesRama[i] : "";
}

// The key is built from the upgrade's name: for "B1" it is EQUIPMENT_MENU_B1_TITLE. A renamed
// upgrade therefore needs its localization keys renamed as well.
std::string EquipmentMenuController::claveTitulo(Mejoras m) {
    return "EQUIPMENT_MENU_" + std::string(nombre(m)) + "_TITLE";
}

std::string EquipmentMenuController::claveDescripcion(Mejoras m) {
    return "EQUIPMENT_MENU_" + std::string(nombre(m)) + "_DESCRIPTION";
}

// Answers null outside the list, which changeScaleButton ignores, so callers need no range check.
RectTransform* EquipmentMenuController::boton(int i) const {
    return i >= 0 && i < static_cast<int>(buttons.size()) ? buttons[i] : nullptr;
}

void EquipmentMenuController::changeScaleButton(RectTransform* button, float scale) {
    if (button) button->transform().setLocalScale({scale, scale, 0});
}

void EquipmentMenuController::mover(PanelType panel) {
    int i = static_cast<int>(panel);
    if (paginaValida(i)) {
        // A page without a stored position slides to 0.
        beginSlide(i < static_cast<int>(posiciones.size()) ? posiciones[i] : 0);
        if (LocalizedText* t = nombreRama.get()) t->key = kClavesRama[i];
        changeScaleButton(boton(i), selectedScale);
    } else {
        Log::error("fallo en menu equipamiento");
        beginSlide(posiciones.empty() ? 0 : posiciones[0]);
        changeScaleButton(boton(0), selectedScale);
    }
    if (LocalizedText* t = nombreRama.get()) t->LocalizeText();
    HideBuyPanel();
    // Choosing the same page again must skip this, or the button enlarged just above would shrink
    // back.
    if (panel != lastSelected) changeScaleButton(boton(static_cast<int>(lastSelected)), normalScale);
    lastSelected = panel;
}

void EquipmentMenuController::ShowBuyPanel(std::string_view letra) {
    std::optional<Mejoras> m = mejoraPorNombre(letra);
    // Index 0 is a branch's starting state, not something for sale, so it is refused like an
    // unknown name, before the panel or mejora is touched.
    if (!m || indiceEnRama(*m) == 0) {
        Log::error("EquipmentMenuController: no upgrade is named '" + std::string(letra) + "'");
        return;
    }
    mejora = *m;
    ponerClave(tituloMejora, claveTitulo(mejora));
    ponerClave(descripcionMejora, claveDescripcion(mejora));
    if (GameObject* p = buyPanel.get()) p->setActive(true);
    disableButtons();

    Button* comprar = botonComprarMejora.get();
    Text* precio = precioMejora.get();
    // Clears the notice left by the previous upgrade, since some paths below return without
    // setting one.
    avisar(avisoCompra, nullptr);
    const std::vector<std::string>* fila = ControladorTienda::fila(mejora);
    if (!fila || fila->empty()) {
        // Every upgrade should have a row; without one nothing can be bought, and the panel says so.
        if (precio) {
            precio->setText(ControladorTienda::kFalloEnDatos);
            precio->setColor(Color::red());
        }
        if (comprar) {
            // The button may still be hidden from an upgrade that was already owned.
            comprar->gameObject().setActive(true);
            comprar->interactable = false;
        }
        return;
    }
    if (precio) precio->setText((*fila)[0]);  // as stored, leading zeros and all
    std::optional<int> valor = leerEntero((*fila)[0]);
    if (!valor) {
        Log::error("EquipmentMenuController: the price of " + std::string(letra) + " is not a number: '" +
                   (*fila)[0] + "'");
        return;
    }
    // Having exactly the price is enough: 300 coins buy an upgrade of 300. With no live profile
    // nothing is affordable.
    const bool alcanza = DatosJugador::Dj && DatosJugador::Dj->monedas >= *valor;
    if (precio) precio->setColor(alcanza ? Color::white() : Color::red());
    if (comprar) {
        comprar->interactable = alcanza;
        comprar->gameObject().setActive(true);
    }
    // With the prerequisites met, only the coins can stand in the way. Without a live shop the
    // code falls through to the owned or locked case.
    if (ControladorTienda::Instance && ControladorTienda::Instance->requisitosCompra(mejora)) {
        avisar(avisoCompra, alcanza ? nullptr : kAvisoMonedas);
        return;
    }
    // Not buyable: either owned already (no button at all) or locked (shown, disabled).
    const Rama r = ramaDe(mejora);
    // requisitosCompra answers false for both owned and locked upgrades; the branch's code in the
    // profile tells them apart.
    const bool tenida = DatosJugador::Dj && poseida(mejora, ControladorTienda::codigoRama(*DatosJugador::Dj, r));
    // Overrides the state set above, where enough coins alone had enabled the button.
    if (comprar) {
        if (tenida)
            comprar->gameObject().setActive(false);
        else
            comprar->interactable = false;
    }
    avisar(avisoCompra, tenida ? kAvisoComprada : kAvisoBloqueada);
}

void EquipmentMenuController::actuar() {
    // Buys whatever ShowBuyPanel last stored in mejora.
    if (ControladorTienda::Instance) ControladorTienda::Instance->comprar(mejora);
    if (GameObject* p = buySuccessPanel.get()) p->setActive(true);
    ponerClave(buyNameText, claveTitulo(mejora));
}

void EquipmentMenuController::HideBuyPanel() {
    if (GameObject* p = buyPanel.get()) p->setActive(false);
    enableButtons();
}

void EquipmentMenuController::enableButtons() {
    // Covers inactive buttons too, unlike disableButtons, so one disabled while visible is
    // restored even if its page has been hidden since.
    for (const Ref<Button>& b : botonesMejoras)
        if (Button* x = b.get(); x && !x->interactable) x->interactable = true;
}

void EquipmentMenuController::disableButtons() {
    for (const Ref<Button>& b : botonesMejoras)
        if (Button* x = b.get(); x && x->gameObject().activeInHierarchy()) x->interactable = false;
}

EquipmentMenuController::EstadoCompra EquipmentMenuController::estadoCompra() const {
    Button* b = botonComprarMejora.get();
    // Looks at the button's own active flag, not its parents', so closing the panel does not by
    // itself make this Oculto.
    if (!b || !b->gameObject().activeSelf()) return EstadoCompra::Oculto;
    return b->interactable ? EstadoCompra::Habilitado : EstadoCompra::Deshabilitado;
}

void BotonEquipamientoMenu::moverme() {
    if (EquipmentMenuController* c = controlador.get()) c->mover(miPanel);
}

}  // namespace lapida
