#pragma once
// The upgrade shop: buys upgrades with the profile's coins, fills the price labels from the
// tuning table and colours every upgrade button as owned, buyable or locked. One live instance
// (`Instance`) on an object of the main menu that survives scene loads; each new menu's copy
// replaces the previous one, so the buttons coloured are always the ones on screen.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "profile/ReglasMejoras.h"
#include "profile/TablaTienda.h"

namespace lapida {

class Button;
class Text;
class DatosJugador;
struct SceneInfo;

/// An 8-bit colour as the scenes give it.
constexpr Color color8(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

class ControladorTienda : public Component {
  public:
    using Rama = lapida::Rama;
    using Mejoras = lapida::Mejoras;

    static ControladorTienda* Instance;
    /// The text a price label shows when the table has no row for it.
    static constexpr const char* kFalloEnDatos = "fallo en datos";

    // Element k is the button (or price label) of upgrade k + 1 of the branch.
    std::vector<Ref<Button>> botonesRamaB, botonesRamaE, botonesRamaL, botonesRamaR, botonesRamaEs,
        botonesRamaV, botonesRamaBom;
    std::vector<Ref<Text>> textoRamaB, textoRamaE, textoRamaL, textoRamaR, textoRamaEs, textoRamaV,
        textoRamaBom;
    Color comprado = color8(0, 163, 108);
    Color disponible = color8(247, 245, 251);
    Color noDisponible = color8(144, 156, 194);

    /// Takes over as the live instance (the older one's object is destroyed) and survives loads.
    void start() override;
    void onDestroy() override;
    /// Once the main menu (build index 1) has loaded: the labels and colours of every branch.
    void onSceneLoaded(const SceneInfo& info) override;

    /// Buys `mejora` when its row exists, the coins reach its price and its prerequisites are
    /// owned: the new code and the lower coins are saved together. Always recolours.
    void comprar(Mejoras mejora);
    /// `mejora` may be bought in the profile's current state (false for the "0" values).
    bool requisitosCompra(Mejoras mejora) const;
    /// Moves the branch's code in the profile along the transition table.
    void darCompra(Mejoras mejora);
    /// Colours every button from the profile's codes; a branch with an unknown code is left.
    void actualizarBotones();
    /// Fills the branch's price labels ("fallo en datos" where no row exists), then recolours.
    /// Ninguna does nothing at all.
    void setearInterfaz(Rama rama);

    std::vector<Ref<Button>>& botones(Rama rama);
    std::vector<Ref<Text>>& textos(Rama rama);

    /// The branch's state code in the profile.
    static int& codigoRama(DatosJugador& dj, Rama rama);
    /// The prices in use: the fetched tuning table, or `tablaFija` when a test sets one.
    static const TablaTienda* tabla();
    static inline const TablaTienda* tablaFija = nullptr;
    /// The row of `mejora` in the table, or null.
    static const std::vector<std::string>* fila(Mejoras mejora);

  private:
    /// setearInterfaz for every branch, in the menu's order.
    void rellenarTodo();
    bool iniciado_ = false;
};

/// An upgrade button that buys its upgrade directly.
class BotonesMejoras : public Component {
  public:
    Mejoras mejora = Mejoras::B0;
    void actuar();
};

}  // namespace lapida
