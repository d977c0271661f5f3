/*
 * Fetches the shop table in a routine that start launches and that loops until a request succeeds.
 * A good body goes through separateData, which fills dataDic, settles the state and raises
 * NewTaskDone when the text was read to its end. A failed request fills dataDic from a table on
 * disk instead, without the event, and then waits before the next round. That wait polls ahora_
 * and noAntesDe_, which is how reintentar reaches the running routine.
 */
#include "profile/ObtencionDatosTienda.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/AtomicFile.h"

namespace lapida {

Event<> ObtencionDatosTienda::NewTaskDone;
ObtencionDatosTienda* ObtencionDatosTienda::Instance = nullptr;

namespace {
constexpr double kEsperaRespuesta = 15;  // a server that accepts and never answers
}

void ObtencionDatosTienda::start() {
    // One table per launch: a second fetcher keeps out of the way.
    if (vivo_ && vivo_.get() != this) {
        Engine::get().destroy(this);
        return;
    }
    // tabla() answers only while both name the same fetcher, so they are set together.
    Instance = this;
    vivo_ = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
    startRoutine(GetData());
}

void ObtencionDatosTienda::onDestroy() {
    // A duplicate turned away by start is not Instance, so its end leaves the live pointer alone.
    if (Instance == this) Instance = nullptr;
}

void ObtencionDatosTienda::reintentar() { ahora_ = true; }

void ObtencionDatosTienda::cargarCopia() {
    // A copy loaded after an earlier failure stays, so later failures do not read the disk again.
    if (!dataDic.empty()) return;
    for (const auto& archivo : {archivoCopia, archivoEmpaquetado}) {
        if (archivo.empty()) continue;
        auto texto = readWholeFile(archivo);
        if (!texto) continue;
        // Each file is read into a fresh table, so a copy that breaks off halfway leaves no rows
        // in dataDic.
        TablaTienda t;
        if (!separarTabla(*texto, t).completo || !t.contains("B1")) continue;
        dataDic = std::move(t);
        usandoCopia_ = true;
        Log::info("Tabla de la tienda: se usa la copia de " + archivo.string());
        return;
    }
}

Routine ObtencionDatosTienda::GetData() {
    for (;;) {
        estado_ = Estado::Pidiendo;
        net::HttpRequest peticion;
        peticion.url = direccion;
        if (peticion.url.empty())
            if (const auto* online = services::OnlineServices::get())
                peticion.url = online->endpoints().tuningTable;
        peticion.timeoutSeconds = kEsperaRespuesta;
        auto futuro = net::HttpClient::shared().fetch(std::move(peticion));
        const net::HttpResponse respuesta = co_await futuro;
        if (respuesta.ok()) {
            // separarTabla rejects a key the table already holds, so rows left from the copy would
            // make the fetched text fail as repeated.
            if (usandoCopia_) {
                dataDic.clear();  // the real table replaces the stand-in copy as a whole
                usandoCopia_ = false;
            }
            if (GameObject* aviso = warningInternet.get()) aviso->setActive(false);
            separateData(respuesta.body);
            // These match what cargarCopia demands when it reads the file back, so a malformed
            // body does not overwrite a good copy.
            if (estado_ == Estado::Completa && dataDic.contains("B1") && !archivoCopia.empty()) {
                std::string why;
                if (!writeFileAtomically(archivoCopia, respuesta.body, &why))
                    Log::warning("La tabla de la tienda no se pudo guardar: " + why);
            }
            co_return;
        }
        // No answer, or an answer that is an error (a 500 or 429 body is not a table).
        if (GameObject* aviso = warningInternet.get()) aviso->setActive(true);
        if (reintentos_.failures() > 0) {
            // Already said once; the retries go on quietly.
        } else if (respuesta.networkError) {
            Log::info(respuesta.error);
        } else {
            Log::info("La tabla de la tienda no llegó: el servidor respondió HTTP " +
                      std::to_string(respuesta.status));
        }
        estado_ = Estado::SinConexion;
        cargarCopia();
        const std::string retryAfter = respuesta.header("retry-after");
        const double espera = reintentos_.failed(retryAfter);
        const double inicio = Engine::get().unscaledTime();
        const double pedido = net::Backoff::parseRetryAfter(retryAfter);
        // With a Retry-After of 30 seconds at time 100 this is 130, and a retry asked for at 110
        // goes out at 130. Without the header it is 100, and the retry goes out at the next check.
        noAntesDe_ = pedido > 0 ? inicio + pedido : inicio;
        ahora_ = false;
        co_await until([this, inicio, espera] {
            const double t = Engine::get().unscaledTime();
            return t >= noAntesDe_ && (ahora_ || t >= inicio + espera);
        });
    }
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
