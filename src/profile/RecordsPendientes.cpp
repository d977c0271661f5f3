/*
 * Delivers run records to a cloud function, with the device store as the memory between attempts.
 * enviar stores the record and calls at once if a session exists; tick, run every frame, picks up
 * whatever is still stored. Both go through llamar, whose callbacks settle the entry: success or a
 * lasting refusal erases it, and another failure leaves it and sets the next try. enVuelo_ keeps
 * tick from repeating a call that is still out, and generation_ cancels the callbacks of calls
 * made before a reset.
 */
#include "profile/RecordsPendientes.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/DeviceStore.h"
#include "profile/DatosJugador.h"

namespace lapida {

namespace {

constexpr const char* kSeccion = "records";

// Here and in the name helpers below, whatever is not map1 counts as map2. enviar and pendiente
// therefore check conRecord first, and tick names just the two maps.
int indice(Mapa m) { return m == Mapa::map1 ? 0 : 1; }
std::string clave(Mapa m) { return m == Mapa::map1 ? "map1" : "map2"; }
std::string funcion(Mapa m) { return m == Mapa::map1 ? "setMap1Record" : "setMap2Record"; }
std::string campoPuntos(Mapa m) { return clave(m) + "_Puntuation"; }
std::string campoTiempo(Mapa m) { return clave(m) + "_Time"; }
bool conRecord(Mapa m) { return m == Mapa::map1 || m == Mapa::map2; }

// The same object serves as the call's argument and as the stored entry, so pendiente must look
// for the field names written here.
nlohmann::json argumento(Mapa m, RecordsPendientes::Record r) {
    nlohmann::ordered_json j;
    j[campoPuntos(m)] = r.puntos;
    j[campoTiempo(m)] = r.tiempo;
    if (!r.replay.empty()) j["replay"] = r.replay;
    return nlohmann::json::parse(j.dump());  // member order as the function lists them
}

// A refusal the backend will repeat to every retry (the value itself is wrong); anything else
// (no answer, an overloaded or restarting server, a session to renew) is worth another try.
bool definitivo(const services::BackendError& e) {
    // A 400 or 404 ends the record, while 401 (session), 408 (timeout), 429 (rate limit) and any
    // 5xx leave it stored for a retry.
    return !e.networkFailure && e.httpStatus >= 400 && e.httpStatus < 500 && e.httpStatus != 401 &&
           e.httpStatus != 408 && e.httpStatus != 429;
}

}  // namespace

RecordsPendientes::RecordsPendientes()
    : store_(&DeviceStore::shared()), backoff_(net::BackoffOptions{.first = 2, .cap = 120}) {
    usarServiciosDelJuego();
}

void RecordsPendientes::usarServiciosDelJuego() {
    reiniciar(DeviceStore::shared());
    backend = services::OnlineServices::liveBackend;
    listo = services::OnlineServices::liveBackendReady;
}

RecordsPendientes& RecordsPendientes::shared() {
    static RecordsPendientes q;
    return q;
}

void RecordsPendientes::reiniciar(DeviceStore& store) {
    store_ = &store;
    // Callbacks of older calls compare the number they captured with this one and return early.
    // They no longer clear their enVuelo_ flag, so it is cleared here.
    ++generation_;
    enVuelo_[0] = enVuelo_[1] = false;
    backoff_.succeeded();
    nextTry_ = 0;
    enviados_ = 0;
}

std::optional<RecordsPendientes::Record> RecordsPendientes::pendiente(Mapa m) const {
    if (!conRecord(m)) return std::nullopt;
    const nlohmann::json* s = store_->find(kSeccion);
    if (!s || !s->is_object()) return std::nullopt;
    auto it = s->find(clave(m));
    if (it == s->end() || !it->is_object()) return std::nullopt;
    // An entry with a missing or mistyped number counts as no record, which keeps the conversions
    // below from throwing. A bad replay only comes back empty.
    auto p = it->find(campoPuntos(m)), t = it->find(campoTiempo(m));
    if (p == it->end() || t == it->end() || !p->is_number_integer() || !t->is_number_integer())
        return std::nullopt;
    auto replay = it->find("replay");
    return Record{
        p->get<int>(), t->get<int>(),
        replay != it->end() && replay->is_string() ? replay->get<std::string>() : std::string()};
}

void RecordsPendientes::guardar(Mapa m, Record r) {
    // On equal points the earlier record stays: with 120 waiting, another 120 is dropped and 121
    // replaces it.
    if (auto p = pendiente(m); p && p->puntos >= r.puntos) return;
    store_->section(kSeccion)[clave(m)] = argumento(m, r);
    store_->commit();
}

void RecordsPendientes::enviar(Mapa m, Record r, std::function<void()> onError) {
    if (!conRecord(m)) return;
    guardar(m, r);
    // onError does not run on this path, as no call has failed; tick sends the record once listo
    // answers true.
    if (listo && !listo()) {
        // No session (offline, or a direct start): the record waits on the device for one.
        Log::info("Record of " + clave(m) + " kept on the device until the backend can take it");
        return;
    }
    llamar(m, r, true, std::move(onError));
}

void RecordsPendientes::llamar(Mapa m, Record r, bool primera, std::function<void()> onError) {
    services::BackendService* b = backend ? backend() : nullptr;
    // Shared by both ways to fail. A null error means there was no backend to call, which counts
    // as temporary.
    auto fallo = [this, m, r, primera, onError](const services::BackendError* e) {
        enVuelo_[indice(m)] = false;
        if (e && definitivo(*e)) {
            // Refused for what it is: sending it again would be refused again.
            Log::warning("Record of " + clave(m) + " refused by the backend (" + e->code + ": " +
                         e->message + "); it is not sent again");
            // If 120 is refused while a better 150 has been stored meanwhile, the 150 stays for
            // tick to send.
            if (auto p = pendiente(m); p && p->puntos <= r.puntos) {
                store_->section(kSeccion).erase(clave(m));
                store_->commit();
            }
        } else {
            // One wait serves both maps, so a failure on map1 also holds back the retry of map2.
            // It counts from the last tick's time.
            nextTry_ = now_ + backoff_.failed();
        }
        if (primera && onError) onError();
    };
    if (!b) {
        fallo(nullptr);
        return;
    }
    enVuelo_[indice(m)] = true;
    unsigned gen = generation_;
    b->executeFunction(
        funcion(m), argumento(m, r), false,
        [this, m, r, gen](const services::FunctionResult&) {
            if (gen != generation_) return;
            enVuelo_[indice(m)] = false;
            backoff_.succeeded();
            ++enviados_;
            if (DatosJugador* dj = DatosJugador::Dj) {
                int& puntos = m == Mapa::map1 ? dj->map1_Puntuation : dj->map2_Puntuation;
                int& tiempo = m == Mapa::map1 ? dj->map1_Time : dj->map2_Time;
                // Points and time change together, so the stored time belongs to the run with the
                // best points; a quicker run with equal points changes nothing.
                if (r.puntos > puntos) {
                    puntos = r.puntos;
                    tiempo = r.tiempo;
                }
            }
            // A better record may have been kept while this one travelled: it stays.
            if (auto p = pendiente(m); p && p->puntos <= r.puntos) {
                store_->section(kSeccion).erase(clave(m));
                store_->commit();
            }
        },
        [gen, fallo, this](const services::BackendError& e) {
            if (gen != generation_) return;
            fallo(&e);
        });
}

void RecordsPendientes::tick(double now) {
    // Stored before the early returns because a failure that arrives during a wait computes
    // nextTry_ from it.
    now_ = now;
    if (now < nextTry_) return;
    if (listo && !listo()) return;
    for (Mapa m : {Mapa::map1, Mapa::map2}) {
        // Without this the entry, which stays stored until the answer, would be sent again on
        // every frame.
        if (enVuelo_[indice(m)]) continue;
        if (auto p = pendiente(m)) {
            Log::info("Sending the pending record of " + clave(m) + " (" + std::to_string(p->puntos) +
                      " points)");
            llamar(m, *p, false, {});
        }
    }
}

void RecordsPendientes::instalar(Engine& engine) {
    if (engine.findObjectOfType<EnvioRecords>(true)) return;
    GameObject& o = engine.createObject("RecordsPendientes");
    o.addComponent<EnvioRecords>();
    engine.dontDestroyOnLoad(&o);
}

void EnvioRecords::update() { RecordsPendientes::shared().tick(Engine::get().unscaledTime()); }

}  // namespace lapida
