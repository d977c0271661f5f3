/*
 * Applies the changes play makes to the live player profile: coins, the coin multiplier, the
 * new-account reset and the volume. Coin changes update the fields, raise Cambio so that labels
 * redraw, then call SetUserData, which writes the device copy and sends or queues the backend
 * save. The volume goes through Settings instead and raises NuevoCambioVolumen.
 */
#include "profile/DatosJugador.h"

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/DeviceStore.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Text.h"

namespace lapida {

DatosJugador* DatosJugador::Dj = nullptr;
Event<> DatosJugador::Cambio;
Event<> DatosJugador::NewTaskDone;
Event<> DatosJugador::NuevoCambioVolumen;

void DatosJugador::start() {
    Engine::get().dontDestroyOnLoad(&gameObject());
    Dj = this;
    volumenJuego = Settings::shared().getFloat("volumen", 1.0f);
    // A backend or store set beforehand is kept. Both are settled before cargarCopiaLocal, which
    // without a store leaves the fields at their starting values.
    if (!backend)
        if (auto* online = services::OnlineServices::get()) backend = &online->backend();
    if (!almacen && usarAlmacenDelJuego && !DeviceStore::shared().file().empty())
        almacen = &DeviceStore::shared();
    cargarCopiaLocal();
    // A phone may kill an app in the background without a word: the device copy goes now.
    InputSystem::focusLost.subscribe(*this, [this] { guardarEnDispositivo(); });
}

void DatosJugador::onDestroy() {
    // A newer instance may already have taken Dj, so only the current one clears it.
    if (Dj == this) Dj = nullptr;
}

int DatosJugador::anadirMonedas(int money) {
    int g = gradoMultiplicador;
    int c = cantidadMultiplicador;
    int added;
    if (c > money) {
        c -= money;
        added = g * money;
    } else {
        // The multiplier runs out within this payment. With g = 2, c = 30 and money = 50 the
        // player gets 2 * 30 + 20 = 80, and the grade returns to 1.
        added = g * c + (money - c);
        c = 0;
        gradoMultiplicador = 1;
    }
    cantidadMultiplicador = c;
    monedas += added;
    Cambio.invoke();
    SetUserData();
    return added;
}

int DatosJugador::anadirMonedasSimple(int money) {
    monedas += money;
    Cambio.invoke();
    SetUserData();
    return money;
}

void DatosJugador::quitarMonedas(int money) {
    monedas -= money;
    Cambio.invoke();
    SetUserData();
}

void DatosJugador::anadirMultiplicador(int cantidad, int multiplicador) {
    // One grade holds for the whole remainder: 10 coins left at 2 plus 20 at 3 become 30 coins at
    // 3.
    gradoMultiplicador = multiplicador;
    cantidadMultiplicador += cantidad;
    SetUserData();
}

void DatosJugador::setNewPlayer() {
    if (pendienteDeEnvio()) {
        // Progress made on this device before its account existed becomes the new account's.
        Log::info("Cuenta nueva: se conserva el progreso de este dispositivo");
        NewTaskDone.invoke();
        return;
    }
    monedas = 0;
    RamaB = RamaE = RamaL = RamaR = RamaEs = RamaV = RamaBom = 0;
    gradoMultiplicador = 1;
    cantidadMultiplicador = 0;
    recompensaDiaria = false;
    firstGame = true;
    map1_Puntuation = map1_Time = map2_Puntuation = map2_Time = 0;
    // Written through the reference so that the ads controller's live counter, when there is one,
    // is zeroed too.
    anunciosVistos() = 0;
    if (newPlayerHook) newPlayerHook();
    NewTaskDone.invoke();
}

void DatosJugador::changeVolumen(float value) {
    volumenJuego = value;
    Settings::shared().setFloat("volumen", value);
    NuevoCambioVolumen.invoke();
}

void DatosJugador::CambiarVolumen2(float value) { changeVolumen(value < 0.1f ? 0.0f : value); }

void ActualizarMonedas::onEnable() {
    DatosJugador::Cambio.subscribe(*this, [this] { cambiarMonedas(); });
}

void ActualizarMonedas::onDisable() { DatosJugador::Cambio.unsubscribe(this); }

void ActualizarMonedas::cambiarMonedas() {
    if (texto && DatosJugador::Dj) texto->setText(std::to_string(DatosJugador::Dj->monedas));
}

}  // namespace lapida
