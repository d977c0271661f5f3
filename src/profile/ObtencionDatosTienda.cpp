#include "profile/ObtencionDatosTienda.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/services/OnlineServices.h"

namespace lapida {

Event<> ObtencionDatosTienda::NewTaskDone;
ObtencionDatosTienda* ObtencionDatosTienda::Instance = nullptr;

void ObtencionDatosTienda::start() {
    // One table per launch: a second fetcher keeps out of the way.
    if (vivo_ && vivo_.get() != this) {
        Engine::get().destroy(this);
        return;
    }
    Instance = this;
    vivo_ = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
    startRoutine(GetData());
}

void ObtencionDatosTienda::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

Routine ObtencionDatosTienda::GetData() {
    net::HttpRequest peticion;
    peticion.url = direccion;
    if (peticion.url.empty())
        if (const auto* online = services::OnlineServices::get())
            peticion.url = online->endpoints().tuningTable;
    const net::HttpResponse respuesta =
        co_await net::HttpClient::shared().fetch(std::move(peticion));
    if (respuesta.networkError) {
        if (GameObject* aviso = warningInternet.get()) aviso->setActive(true);
        Log::info(respuesta.error);
        estado_ = Estado::SinConexion;
        co_return;
    }
    separateData(respuesta.body);
}

void ObtencionDatosTienda::separateData(std::string_view data) {
    const ResultadoSeparacion r = separarTabla(data, dataDic);
    if (!r.completo) {
        Log::error("Tabla de la tienda mal formada (" + r.error + "); se leyeron " +
                   std::to_string(dataDic.size()) + " filas");
        estado_ = Estado::Incompleta;
        return;
    }
    estado_ = Estado::Completa;
    if (!dataDic.contains("B1")) Log::error("no tenemos valores");
    NewTaskDone.invoke();
}

}  // namespace lapida
