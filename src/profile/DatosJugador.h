#pragma once
// The player profile: coins, the state of the seven upgrade branches, the coin multiplier, flags,
// the display name, the best result on each map and the game volume. One live instance per
// launch (`Dj`), on an object that survives scene loads.
#include <nlohmann/json_fwd.hpp>
#include <array>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/net/Backoff.h"

namespace lapida {

class DeviceStore;
namespace services {
class BackendService;
struct BackendError;
struct StatisticsResult;
}  // namespace services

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

    /// The ads controller's counter, kept here too so that a save carries it even before the ads
    /// controller exists (the controller reads and writes it through the hook below).
    int numberadsSeen = 0;

    void start() override;
    void lateUpdate() override;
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

    // ---- the backend copy (DatosJugadorSync.cpp) ----
    /// Loads the profile after a login: account information, user data and statistics at once;
    /// each raises NewTaskDone when it arrives. User data does not replace changes of this
    /// device that the backend has not acknowledged yet (those are sent first).
    void GetUserData(const std::string& myBackendId);
    void OnGetRankingDataSuccess(const services::StatisticsResult* result);
    /// Saves the profile: the main batch, then the flags batch (SetUserData2). At most one save
    /// is in flight; changes made meanwhile go, once and with the latest values, when it ends.
    /// The device copy is written at once with its not-yet-sent mark.
    void SetUserData();
    void SetUserData2();
    /// A new account: the display name, then the ranking values, then the first save.
    void SetDefaultUsername(const std::string& _username);
    void CreateRankingData();

    /// Where the profile is saved; empty until set (the game's online services by default).
    services::BackendService* backend = nullptr;
    /// The device's copy; none in tests unless set (the game's device store once it is open).
    DeviceStore* almacen = nullptr;
    /// False for a profile given on the command line: it lives in memory only.
    bool usarAlmacenDelJuego = true;

    /// The backend has a session for `playerId`: saves may go out. Changes left unsent by an
    /// earlier launch are sent first. A device copy made for another player is dropped (the
    /// backend's copy of this player wins), with a warning.
    void sesionIniciada(const std::string& playerId);
    bool sesionLista() const { return sesion_; }
    /// Changes the backend has not acknowledged yet (also when a save is on its way).
    bool pendienteDeEnvio() const { return sinEnviar_ || guardando_; }
    bool guardando() const { return guardando_; }
    /// Writes the device copy now (going to the background, quitting).
    void guardarEnDispositivo();

    /// Told of every save request, before it goes out (tests watch saves through it).
    static inline void (*saveHook)(DatosJugador&) = nullptr;
    /// Whatever else a new account resets (the ads counter lives with the ads controller).
    static inline void (*newPlayerHook)() = nullptr;
    /// The ads controller's live counter, when it exists.
    static inline int* (*adsSeenHook)() = nullptr;

  private:
    void cargarCopiaLocal();
    nlohmann::json copiaLocal() const;
    void escribirCopia();
    void intentarEnviar();
    void falloGuardado(const services::BackendError& e);
    int& anunciosVistos();

    bool sesion_ = false;
    bool sinEnviar_ = false;   // changes no save in flight carries
    bool guardando_ = false;   // a save (main batch, then flags) is on its way
    bool avisarGuardado_ = false;  // a SetUserData call waits for the end of a save
    double proximoIntento_ = 0;    // unscaled time before which no retry goes out
    net::Backoff reintentos_{{.first = 1, .cap = 60}};
    std::string copiaEscrita_;     // the device copy as last written, to spot direct field edits
    // The same fields as plain values: compared every frame instead of building the copy's text.
    std::array<int, 18> huella_{};
    std::string huellaNombre_;
    std::array<int, 18> huellaActual();
    void recordarHuella();
    std::string playerId_;
    int* anunciosEnlazados_ = nullptr;  // the ads controller's counter, once seen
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
