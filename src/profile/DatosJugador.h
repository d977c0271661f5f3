#pragma once
// The player profile: coins, the state of the seven upgrade branches, the coin multiplier, flags,
// the display name, the best result on each map and the game volume. One live instance per
// launch (`Dj`), on an object that survives scene loads.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace lapida {

class DatosJugador : public Component {
public:
    static DatosJugador* Dj;
    static Event<> Cambio;              // coins changed
    static Event<> NewTaskDone;         // a start-up profile task finished
    static Event<> NuevoCambioVolumen;  // volumenJuego changed and was stored

    int monedas = 0;
    int RamaB = 0, RamaE = 0, RamaL = 0, RamaR = 0, RamaEs = 0, RamaV = 0, RamaBom = 0;
    int gradoMultiplicador = 1;
    int cantidadMultiplicador = 0;
    bool recompensaDiaria = false;
    bool firstGame = true;
    std::string username;
    bool linkedToGoogle = false;
    int map1_Puntuation = 0, map1_Time = 0, map2_Puntuation = 0, map2_Time = 0;
    float volumenJuego = 1.0f;

    void start() override;
    void onDestroy() override;

    /// Coins earned in play, through the multiplier; answers the coins actually added.
    int anadirMonedas(int money);
    /// Coins added once, the multiplier untouched.
    int anadirMonedasSimple(int money);
    /// Takes coins without checking they suffice: callers check first.
    void quitarMonedas(int money);
    void anadirMultiplicador(int cantidad, int multiplicador);
    bool tieneMulti() const { return cantidadMultiplicador != 0 && gradoMultiplicador != 1; }
    int getGragoMulti() const { return gradoMultiplicador; }
    int getCantidadMulti() const { return cantidadMultiplicador; }
    int getMonedas() const { return monedas; }
    const std::string& getUsername() const { return username; }
    void setUsername(std::string u) { username = std::move(u); }
    bool getLinkedToGoogle() const { return linkedToGoogle; }
    void setLinkedToGoogle(bool v) { linkedToGoogle = v; }
    void setNewPlayer();
    void changeVolumen(float value);
    /// The settings slider: below 0.1 is silence.
    void CambiarVolumen2(float value);

    /// Saves the profile to the backend; the backend copy is kept by the profile-sync layer,
    /// which installs itself here. Until then the call is made and does nothing else.
    void SetUserData();
    static inline void (*saveHook)(DatosJugador&) = nullptr;
    /// Whatever else a new account resets (the ads counter lives with the ads controller).
    static inline void (*newPlayerHook)() = nullptr;
};

class Text;

/// A coins label that follows every change of the coins.
class ActualizarMonedas : public Component {
public:
    Text* texto = nullptr;
    void start() override { cambiarMonedas(); }
    void onEnable() override;
    void onDisable() override;
    void cambiarMonedas();
};

}  // namespace lapida
