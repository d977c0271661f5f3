// The profile's backend copy: the load after a login, the save after every change, the set-up
// of a new account, and the device's own copy that keeps every change until the backend has it.
//
// Sync rule (docs/profile-sync.md): the device copy is written on every change, marked "pending"
// until a save of those values is acknowledged. One save is in flight at a time; changes made
// meanwhile go with the next one. A failed save is retried with capped, jittered backoff. At a
// login, pending changes are sent and win over the backend's copy; with nothing pending the
// backend's copy replaces the device's.
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/BackendService.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/DeviceStore.h"
#include "profile/ClavesPerfil.h"
#include "profile/DatosJugador.h"

namespace lapida {

using nlohmann::json;
using services::BackendError;

namespace {

constexpr const char* kSeccion = "profile";

// A backend that cannot be reached is expected on a phone: a warning, not an error for the
// bug reporter. Refusals and faults stay errors.
void registrarFallo(const std::string& linea, const BackendError& e, bool conInforme) {
    if (e.networkFailure) {
        Log::warning(linea + (conInforme ? " " + e.message : std::string()));
        return;
    }
    Log::error(linea);
    if (conInforme) Log::error(e.generateErrorReport());
}

double ahora() {
    Engine* e = Engine::tryGet();
    return e ? e->unscaledTime() : 0;
}

}  // namespace

int& DatosJugador::anunciosVistos() {
    int* v = adsSeenHook ? adsSeenHook() : nullptr;
    if (!v) {
        anunciosEnlazados_ = nullptr;
        return numberadsSeen;
    }
    if (v != anunciosEnlazados_) {
        *v = numberadsSeen;  // a controller made after the load starts from the loaded count
        anunciosEnlazados_ = v;
    }
    numberadsSeen = *v;
    return *v;
}

json DatosJugador::copiaLocal() const {
    auto* self = const_cast<DatosJugador*>(this);
    return {{"monedas", monedas},
            {"RamaB", RamaB},
            {"RamaE", RamaE},
            {"RamaL", RamaL},
            {"RamaR", RamaR},
            {"RamaEs", RamaEs},
            {"RamaV", RamaV},
            {"RamaBom", RamaBom},
            {"gradoMultiplicador", gradoMultiplicador},
            {"cantidadMultiplicador", cantidadMultiplicador},
            {"recompensaDiaria", recompensaDiaria},
            {"firstGame", firstGame},
            {"numberadsSeen", self->anunciosVistos()},
            {"username", username},
            {"linkedToGoogle", linkedToGoogle},
            {"map1_Puntuation", map1_Puntuation},
            {"map1_Time", map1_Time},
            {"map2_Puntuation", map2_Puntuation},
            {"map2_Time", map2_Time}};
}

std::array<int, 18> DatosJugador::huellaActual() {
    return {monedas,           RamaB,           RamaE,           RamaL,          RamaR,
            RamaEs,            RamaV,           RamaBom,         gradoMultiplicador,
            cantidadMultiplicador, recompensaDiaria ? 1 : 0, firstGame ? 1 : 0, anunciosVistos(),
            linkedToGoogle ? 1 : 0, map1_Puntuation, map1_Time, map2_Puntuation, map2_Time};
}

void DatosJugador::recordarHuella() {
    huella_ = huellaActual();
    huellaNombre_ = username;
}

void DatosJugador::cargarCopiaLocal() {
    if (!almacen) {
        copiaEscrita_ = copiaLocal().dump();
        recordarHuella();
        return;
    }
    const json* s = almacen->find(kSeccion);
    if (s && s->is_object()) {
        int malos = 0;
        auto entero = [&](const char* key, int& field) {
            auto it = s->find(key);
            if (it == s->end()) return;
            if (it->is_number_integer())
                field = it->get<int>();
            else
                ++malos;
        };
        auto booleano = [&](const char* key, bool& field) {
            auto it = s->find(key);
            if (it == s->end()) return;
            if (it->is_boolean())
                field = it->get<bool>();
            else
                ++malos;
        };
        entero("monedas", monedas);
        entero("RamaB", RamaB);
        entero("RamaE", RamaE);
        entero("RamaL", RamaL);
        entero("RamaR", RamaR);
        entero("RamaEs", RamaEs);
        entero("RamaV", RamaV);
        entero("RamaBom", RamaBom);
        entero("gradoMultiplicador", gradoMultiplicador);
        entero("cantidadMultiplicador", cantidadMultiplicador);
        booleano("recompensaDiaria", recompensaDiaria);
        booleano("firstGame", firstGame);
        entero("numberadsSeen", anunciosVistos());
        booleano("linkedToGoogle", linkedToGoogle);
        entero("map1_Puntuation", map1_Puntuation);
        entero("map1_Time", map1_Time);
        entero("map2_Puntuation", map2_Puntuation);
        entero("map2_Time", map2_Time);
        if (auto it = s->find("username"); it != s->end() && it->is_string())
            username = it->get<std::string>();
        if (auto it = s->find("playerId"); it != s->end() && it->is_string())
            playerId_ = it->get<std::string>();
        sinEnviar_ = s->value("pending", false) == true;
        if (malos > 0)
            Log::warning("La copia del perfil en este dispositivo tiene " + std::to_string(malos) +
                         " valores mal formados; se mantienen los de partida");
    }
    copiaEscrita_ = copiaLocal().dump();
    recordarHuella();
}

void DatosJugador::escribirCopia() {
    json c = copiaLocal();
    copiaEscrita_ = c.dump();
    recordarHuella();
    if (!almacen) return;
    c["pending"] = pendienteDeEnvio();
    c["playerId"] = playerId_;
    almacen->section(kSeccion) = std::move(c);
    almacen->commit();
}

void DatosJugador::guardarEnDispositivo() { escribirCopia(); }

void DatosJugador::lateUpdate() {
    // Fields other rooms write directly (branches, records, flags) reach the device copy and,
    // when they belong to the user data, the backend, without a save call of their own.
    // Plain values first: the copy's text is built only when one of them moved.
    if (huellaActual() != huella_ || username != huellaNombre_) {
        std::string ahoraCopia = copiaLocal().dump();
        json antes = json::parse(copiaEscrita_, nullptr, false);
        json despues = json::parse(ahoraCopia);
        for (const char* k : {"map1_Puntuation", "map1_Time", "map2_Puntuation", "map2_Time",
                              "username", "linkedToGoogle"}) {
            if (antes.is_object()) antes.erase(k);
            despues.erase(k);
        }
        if (antes != despues) sinEnviar_ = true;
        escribirCopia();
    }
    if (sinEnviar_ && !guardando_ && sesion_ && ahora() >= proximoIntento_) intentarEnviar();
}

void DatosJugador::sesionIniciada(const std::string& playerId) {
    if (!playerId_.empty() && playerId_ != playerId && sinEnviar_) {
        Log::warning("Los cambios sin enviar de este dispositivo eran de otra cuenta (" +
                     playerId_.substr(0, 10) + "); se usa la copia del servidor");
        sinEnviar_ = false;
    }
    playerId_ = playerId;
    sesion_ = true;
    reintentos_.succeeded();
    proximoIntento_ = 0;
    escribirCopia();
    // Unsent changes of an earlier launch go out in this frame's lateUpdate.
}

void DatosJugador::GetUserData(const std::string& myBackendId) {
    if (!backend) {
        Log::warning("GetUserData: no backend");
        return;
    }
    Ref<DatosJugador> self = this;
    backend->getAccountInfo(
        [self](const services::AccountInfo& a) {
            if (!self) return;
            self->linkedToGoogle = a.googleLinked;
            self->username = a.titleDisplayName ? *a.titleDisplayName : a.playerId.substr(0, 10);
            self->escribirCopia();
            NewTaskDone.invoke();
        },
        [](const BackendError& e) { registrarFallo("Error getting user Data", e, false); });
    backend->getUserData(
        myBackendId,
        [self](const services::UserDataResult& r) {
            if (!self) return;
            if (self->pendienteDeEnvio()) {
                // The backend has not seen this device's latest changes: they win, and go out.
                Log::info("Datos del jugador: este dispositivo tiene cambios sin enviar; se "
                          "envían y se conservan");
            } else if (r.data) {
                leerDatosUsuario(*r.data, *self, self->anunciosVistos());
                self->escribirCopia();
            }
            NewTaskDone.invoke();
        },
        [](const BackendError& e) {
            registrarFallo("Got error retrieving user data:", e, true);
        });
    backend->getStatistics(
        [self](const services::StatisticsResult& r) {
            if (self) self->OnGetRankingDataSuccess(&r);
        },
        [](const BackendError& e) { registrarFallo("Error geteando stats", e, false); });
}

void DatosJugador::OnGetRankingDataSuccess(const services::StatisticsResult* result) {
    if (result) {
        for (const auto& s : result->statistics) {
            if (s.statisticName == "Map1_Puntuation")
                map1_Puntuation = s.value;
            else if (s.statisticName == "Map1_Time")
                map1_Time = s.value;
            else if (s.statisticName == "Map2_Puntuation")
                map2_Puntuation = s.value;
            else if (s.statisticName == "Map2_Time")
                map2_Time = s.value;
        }
        escribirCopia();
    }
    NewTaskDone.invoke();
}

void DatosJugador::SetUserData() {
    if (saveHook) saveHook(*this);
    sinEnviar_ = true;
    avisarGuardado_ = true;
    escribirCopia();
    if (!guardando_ && sesion_ && ahora() >= proximoIntento_) intentarEnviar();
}

void DatosJugador::intentarEnviar() {
    if (!backend || guardando_) return;
    guardando_ = true;
    sinEnviar_ = false;
    Ref<DatosJugador> self = this;
    backend->updateUserData(
        lotePrincipal(*this),
        [self](const services::Empty&) {
            if (self) self->SetUserData2();
        },
        [self](const BackendError& e) {
            if (self) self->falloGuardado(e);
        });
}

void DatosJugador::SetUserData2() {
    if (!backend) return;
    Ref<DatosJugador> self = this;
    backend->updateUserData(
        loteBanderas(*this, anunciosVistos()),
        [self](const services::Empty&) {
            if (!self) return;
            self->guardando_ = false;
            self->reintentos_.succeeded();
            const bool avisar = self->avisarGuardado_ && !self->sinEnviar_;
            if (avisar) self->avisarGuardado_ = false;
            if (self->sinEnviar_) {
                self->intentarEnviar();  // what changed meanwhile, with the latest values
            } else {
                self->escribirCopia();  // acknowledged: the not-yet-sent mark comes off
            }
            if (avisar) NewTaskDone.invoke();
        },
        [self](const BackendError& e) {
            if (self) self->falloGuardado(e);
        });
}

void DatosJugador::falloGuardado(const BackendError& e) {
    registrarFallo("Error guardando los datos del jugador:", e, true);
    // The whole pair goes again (it is idempotent), after a wait that grows while it keeps
    // failing; the device copy keeps its not-yet-sent mark meanwhile.
    guardando_ = false;
    sinEnviar_ = true;
    proximoIntento_ = ahora() + reintentos_.failed(e.retryAfter);
    escribirCopia();
}

void DatosJugador::SetDefaultUsername(const std::string& _username) {
    if (!backend) return;
    Ref<DatosJugador> self = this;
    backend->updateDisplayName(
        _username,
        [self, _username](const services::DisplayNameResult&) {
            if (!self) return;
            self->CreateRankingData();
            self->username = _username;
            self->escribirCopia();
            NewTaskDone.invoke();
        },
        [](const BackendError& e) {
            if (e.networkFailure)
                Log::warning(e.message);
            else
                Log::error(e.message);
        });
}

void DatosJugador::CreateRankingData() {
    if (!backend) return;
    Ref<DatosJugador> self = this;
    backend->executeFunction(
        "createRankingValues", json::object(), true,
        [self](const services::FunctionResult&) {
            if (!self) return;
            self->SetUserData();
            NewTaskDone.invoke();
        },
        [](const BackendError& e) { registrarFallo("Error creando valores ranking", e, false); });
}

}  // namespace lapida
