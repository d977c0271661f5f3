#pragma once
// Run records on their way to the backend. A record that beat the player's best on map 1 or 2 is
// written to the device store (section "records", the best one per map) before it is sent, and
// stays there until the backend has taken it: a failed call, a crash or a quit loses nothing.
// Pending records are sent again with capped, jittered backoff once a session exists.
//
// The store holds, per map, the very argument object of the cloud function, with the run's
// replay (base64) that the backend checks the record by:
//   "records": { "map1": {"map1_Puntuation": 120, "map1_Time": 75, "replay": "TFBSUA..."}, ...}
#include <functional>
#include <optional>
#include <string>

#include "core/MapaPartida.h"
#include "platform/engine/Component.h"
#include "platform/net/Backoff.h"

namespace lapida {

class DeviceStore;
class Engine;
namespace services {
class BackendService;
}

class RecordsPendientes {
public:
    struct Record {
        int puntos = 0;
        int tiempo = 0;  // whole seconds
        std::string replay;  // the run's replay, base64; empty when there is none
    };

    /// The game's queue, over DeviceStore::shared() and the online services' backend.
    static RecordsPendientes& shared();

    /// Where the calls go, and whether a session exists to send them with. Tests replace them.
    std::function<services::BackendService*()> backend;
    std::function<bool()> listo;

    /// Sends `r` as map `m`'s record now, keeping it pending (unless a better one already waits)
    /// until the backend answers success. Maps other than map1 and map2 have no record.
    /// `onError` runs once if this first call fails (the end of a run logs it).
    void enviar(Mapa m, Record r, std::function<void()> onError = {});
    /// The record waiting for map `m`, if any.
    std::optional<Record> pendiente(Mapa m) const;
    /// Sends what is pending when its wait is over. Called every frame with real seconds.
    void tick(double now);

    /// Records the backend has taken since launch.
    int enviados() const { return enviados_; }
    /// Forgets calls in flight and waits (the store's content stays); for tests.
    void reiniciar(DeviceStore& store);
    /// Back to the game's store and online services (after a test replaced them).
    void usarServiciosDelJuego();

    /// Makes the object that ticks the queue (once; it survives scene loads).
    static void instalar(Engine& engine);

private:
    RecordsPendientes();
    void guardar(Mapa m, Record r);
    void llamar(Mapa m, Record r, bool primera, std::function<void()> onError);

    DeviceStore* store_ = nullptr;
    net::Backoff backoff_;
    double nextTry_ = 0;
    double now_ = 0;
    bool enVuelo_[2] = {false, false};
    unsigned generation_ = 0;
    int enviados_ = 0;
};

/// Ticks the shared queue on real time, so a paused game still delivers its records.
class EnvioRecords : public Component {
public:
    void update() override;
};

}  // namespace lapida
