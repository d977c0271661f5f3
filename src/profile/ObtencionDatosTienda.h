#pragma once
// The tuning table: prices and power-up values, fetched once per launch from the table endpoint
// and kept for the whole launch. Lives on an object that survives scene loads; the start-up
// waits for NewTaskDone before it opens the menu.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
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

    enum class Estado {
        Pidiendo,     ///< the request is out
        Completa,     ///< read to the end; NewTaskDone was raised
        Incompleta,   ///< the text was malformed; the rows before the fault are kept
        SinConexion,  ///< no answer at all; the warning is shown
    };
    Estado estado() const { return estado_; }

    /// Takes its place as the live instance, survives scene loads and sends the request.
    void start() override;
    void onDestroy() override;

    /// The fetch: one GET, no retry. A network failure shows `warningInternet`; any answer that
    /// arrives, whatever its status, goes to separateData.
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
    Estado estado_ = Estado::Pidiendo;
    // Tells whether Instance still names a live fetcher (an engine torn down calls no hooks).
    static inline Ref<ObtencionDatosTienda> vivo_;
};

}  // namespace lapida
