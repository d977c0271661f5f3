/*
 * Runs the upgrade shop: shows prices, colours the buttons and carries out purchases. Prices come
 * from the first cell of each row in the tuning table, while what the player owns is held as one
 * integer code per branch in the profile. A button press reaches comprar through the shared
 * Instance, which checks price and requirements, changes the branch code, takes the coins and
 * recolours the buttons. The object survives scene changes, and a newer copy replaces it when that
 * copy starts.
 */
#include "profile/ControladorTienda.h"

#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida {

ControladorTienda* ControladorTienda::Instance = nullptr;

namespace {

constexpr int kIndiceMenu = 1;  // the main menu's place in the build list

// Prefers the graphic the button names as its target, then one on the button's own object; callers
// must handle null.
Graphic* imagenDe(Button& b) {
    if (Graphic* g = b.targetGraphic.get()) return g;
    return b.getComponent<Graphic>();
}

}  // namespace

void ControladorTienda::start() {
    iniciado_ = true;
    // The newest shop wins: the older object is destroyed and the pointer moves to this one, which
    // brings the button and label references of the current scene.
    if (Instance && Instance != this) Engine::get().destroy(&Instance->gameObject());
    Instance = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
    // A table that arrives after the menu opened (a start that went on offline) fills the prices.
    ObtencionDatosTienda::NewTaskDone.subscribe(*this, [this] { rellenarTodo(); });
}

void ControladorTienda::rellenarTodo() {
    for (Rama r : {Rama::Bom, Rama::E, Rama::Es, Rama::L, Rama::R, Rama::B, Rama::V}) setearInterfaz(r);
}

void ControladorTienda::onDestroy() {
    // A replaced shop may be destroyed after its successor has registered, so it clears the
    // pointer only if it is still its own.
    if (Instance == this) Instance = nullptr;
}

void ControladorTienda::onSceneLoaded(const SceneInfo& info) {
    // Only the menu's own copy (not yet started) fills its labels; the previous one is on its way out.
    if (iniciado_ || info.buildIndex != kIndiceMenu) return;
    rellenarTodo();
}

const TablaTienda* ControladorTienda::tabla() {
    // A fixed table, when set, takes precedence over the shared one.
    return tablaFija ? tablaFija : ObtencionDatosTienda::tabla();
}

// Null stands both for no table yet and for a table without this row; comprar then buys nothing.
const std::vector<std::string>* ControladorTienda::fila(Mejoras mejora) {
    const TablaTienda* t = tabla();
    if (!t) return nullptr;
    auto it = t->find(std::string(nombre(mejora)));
    return it == t->end() ? nullptr : &it->second;
}

// Returns a reference into the profile, so darCompra changes the saved field by assigning to it.
// Rama::Ninguna throws, so callers rule it out first.
int& ControladorTienda::codigoRama(DatosJugador& dj, Rama rama) {
    switch (rama) {
        case Rama::B: return dj.RamaB;
        case Rama::E: return dj.RamaE;
        case Rama::L: return dj.RamaL;
        case Rama::R: return dj.RamaR;
        case Rama::Es: return dj.RamaEs;
        case Rama::V: return dj.RamaV;
        case Rama::Bom: return dj.RamaBom;
        case Rama::Ninguna: break;
    }
    throw std::invalid_argument("no branch");
}

std::vector<Ref<Button>>& ControladorTienda::botones(Rama rama) {
    switch (rama) {
        case Rama::B: return botonesRamaB;
        case Rama::E: return botonesRamaE;
        case Rama::L: return botonesRamaL;
        case Rama::R: return botonesRamaR;
        case Rama::Es: return botonesRamaEs;
        case Rama::V: return botonesRamaV;
        case Rama::Bom: return botonesRamaBom;
        case Rama::Ninguna: break;
    }
    throw std::invalid_argument("no branch");
}

std::vector<Ref<Text>>& ControladorTienda::textos(Rama rama) {
    switch (rama) {
        case Rama::B: return textoRamaB;
        case Rama::E: return textoRamaE;
        case Rama::L: return textoRamaL;
        case Rama::R: return textoRamaR;
        case Rama::Es: return textoRamaEs;
        case Rama::V: return textoRamaV;
        case Rama::Bom: return textoRamaBom;
        case Rama::Ninguna: break;
    }
    throw std::invalid_argument("no branch");
}

void ControladorTienda::comprar(Mejoras mejora) {
    DatosJugador* dj = DatosJugador::Dj;
    if (const auto* f = fila(mejora); f && dj && !f->empty()) {
        // A price that cannot be read must not count as free, so the purchase stops here with the
        // coins and the branch code untouched.
        std::optional<int> precio = leerEntero((*f)[0]);
        if (!precio) {
            Log::error("ControladorTienda: el precio de " + std::string(nombre(mejora)) +
                       " no es un entero: '" + (*f)[0] + "'");
            actualizarBotones();
            return;
        }
        // Having exactly the price is enough: 100 coins buy an upgrade that costs 100.
        if (dj->monedas >= *precio && requisitosCompra(mejora)) {
            // The code has to change before the coins are taken, because quitarMonedas does the
            // saving; in the other order the save would miss the new upgrade.
            darCompra(mejora);
            dj->quitarMonedas(*precio);  // saves the new code along with the coins
        }
    }
    actualizarBotones();
}

bool ControladorTienda::requisitosCompra(Mejoras mejora) const {
    Rama r = ramaDe(mejora);
    if (r == Rama::Ninguna || !DatosJugador::Dj) return false;
    return comprable(mejora, codigoRama(*DatosJugador::Dj, r));
}

void ControladorTienda::darCompra(Mejoras mejora) {
    Rama r = ramaDe(mejora);
    if (r == Rama::Ninguna || !DatosJugador::Dj) return;
    int& codigo = codigoRama(*DatosJugador::Dj, r);
    // When codigoTrasCompra gives no new code, the branch stays as it was.
    if (auto nuevo = codigoTrasCompra(mejora, codigo)) codigo = *nuevo;
}

void ControladorTienda::actualizarBotones() {
    DatosJugador* dj = DatosJugador::Dj;
    if (!dj) return;
    for (Rama r : kRamas) {
        int codigo = codigoRama(*dj, r);
        // A code that is not valid for its branch leaves that branch's button colours unchanged.
        if (!codigoValido(r, codigo)) continue;
        auto& lista = botones(r);
        // Stops at the shorter of the button list and the branch's upgrade count, so extra buttons
        // are not touched.
        for (int k = 0; k < static_cast<int>(lista.size()) && k < numMejoras(r); ++k) {
            Button* b = lista[k].get();
            Graphic* g = b ? imagenDe(*b) : nullptr;
            if (!g) continue;
            // Buttons count from 0 and upgrades from 1, so button 0 shows upgrade 1. Owned is
            // tested before buyable.
            Mejoras m = mejoraDe(r, k + 1);
            g->setColor(poseida(m, codigo) ? comprado : comprable(m, codigo) ? disponible : noDisponible);
        }
    }
}

void ControladorTienda::setearInterfaz(Rama rama) {
    if (rama == Rama::Ninguna || numMejoras(rama) == 0) return;
    const TablaTienda* t = tabla();
    auto& lista = textos(rama);
    for (int k = 0; k < static_cast<int>(lista.size()); ++k) {
        // The row key is the branch prefix followed by the upgrade number, so the first label
        // reads the row ending in 1.
        std::string clave = std::string(prefijo(rama)) + std::to_string(k + 1);
        const std::vector<std::string>* f = nullptr;
        if (t)
            if (auto it = t->find(clave); it != t->end() && !it->second.empty()) f = &it->second;
        // This text stays on the label when there is no table, no such row or an empty row.
        std::string texto = kFalloEnDatos;
        if (f) {
            std::optional<int> precio = leerEntero((*f)[0]);
            // An unreadable price ends the filling of this branch; labels before it already show
            // their prices.
            if (!precio) {
                Log::error("ControladorTienda: el precio de " + clave + " no es un entero: '" + (*f)[0] + "'");
                return;
            }
            texto = std::to_string(*precio);
        }
        if (Text* label = lista[k].get()) label->setText(texto);
    }
    actualizarBotones();
}

// Does nothing while no shop has started, since Instance is set in its start.
void BotonesMejoras::actuar() {
    if (ControladorTienda::Instance) ControladorTienda::Instance->comprar(mejora);
}

}  // namespace lapida
