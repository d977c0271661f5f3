#pragma once
// The tuning table: prices and power-up values, fetched once per launch from the table endpoint
// and kept for the whole launch. Lives on an object that survives scene loads; the start-up
// waits for NewTaskDone before it opens the menu.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/Backoff.h"
#include "profile/TablaTienda.h"

namespace lapida {

class GameObject;

class ObtencionDatosTienda : public Component {
  public:
    using TaskDone = std::function<void()>;
    /// Raised once the table has arrived and was read to the end (also when it lacks "B1").
    static Event<> NewTaskDone;
    static ObtencionDatosTienda* Instance;

    /// Upgrade key → cells, exactly as cut from the text. Filled once, never cleared.
    TablaTienda dataDic;
    /// Shown when the table cannot be fetched at all (no connection, unknown host, …).
    Ref<GameObject> warningInternet;
    /// Full address of the table endpoint; empty: the configured one of the online services.
    std::string direccion;

    /// Where the last table that arrived is kept, and the table packed with the game: what a
    /// failed fetch falls back on (in that order). Empty: none. The game sets the defaults.
    std::filesystem::path archivoCopia = copiaPorDefecto;
    std::filesystem::path archivoEmpaquetado = empaquetadoPorDefecto;
    static inline std::filesystem::path copiaPorDefecto;
    static inline std::filesystem::path empaquetadoPorDefecto;

    enum class Estado {
        Pidiendo,     ///< the request is out
        Completa,     ///< read to the end; NewTaskDone was raised
        Incompleta,   ///< the text was malformed; the rows before the fault are kept
        SinConexion,  ///< no answer, or an HTTP error; the warning is shown, a retry will follow
    };
    Estado estado() const { return estado_; }
    /// dataDic holds the kept or packed table while the fetch has not succeeded.
    bool usandoCopia() const { return usandoCopia_; }
    /// Asks for the table again now (the start-up's Retry), though not before the server's
    /// Retry-After has passed. Does nothing while a request is out or once the table arrived.
    void reintentar();

    /// Takes its place as the live instance, survives scene loads and sends the request.
    void start() override;
    void onDestroy() override;

    /// The fetch. A 2xx answer goes to separateData. No answer or an HTTP error status is a
    /// failed fetch: `warningInternet` shows, the kept (or packed) table fills dataDic without
    /// raising NewTaskDone, and the fetch is tried again after a capped, jittered wait that
    /// honours Retry-After, until a table arrives.
    Routine GetData();
    /// Reads `data` into dataDic. A complete read raises NewTaskDone (logging "no tenemos
    /// valores" first when there is no "B1" row); a malformed text stops with an error log and
    /// raises nothing.
    void separateData(std::string_view data);

    /// The live table, or nothing while no fetcher lives.
    static const TablaTienda* tabla() {
        ObtencionDatosTienda* t = vivo_.get();
        return t && t == Instance ? &t->dataDic : nullptr;
    }

  private:
    void cargarCopia();
    Estado estado_ = Estado::Pidiendo;
    bool usandoCopia_ = false;
    bool ahora_ = false;         // the player asked for a retry
    double noAntesDe_ = 0;       // unscaled time the server asked us to wait for
    net::Backoff reintentos_{{.first = 2, .cap = 60}};
    // Tells whether Instance still names a live fetcher (an engine torn down calls no hooks).
    static inline Ref<ObtencionDatosTienda> vivo_;
};

}  // namespace lapida
