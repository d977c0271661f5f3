#pragma once
// The two ways this game logs in, shared by the start-up and the background reconnection: with
// the device's id and install secret, or, once the account is linked ("LINKEDTOGOOGLE" in the
// settings), with a Google server auth code from the sign-in service.
#include <functional>
#include <string>

#include "platform/services/BackendService.h"

namespace lapida::online {

struct CredencialesDispositivo {
    std::string deviceId;
    std::string installSecret;
};

enum class FalloInicio {
    Ninguno,
    GoogleNoDisponible,  ///< the sign-in service reported failure
    Red,                 ///< the backend could not be reached
    Rechazado,           ///< the backend refused (wrong secret, unknown account, …)
};

struct ResultadoInicio {
    FalloInicio fallo = FalloInicio::Ninguno;
    services::LoginResult login;
    std::string mensaje;  ///< why it failed, for the log and the screen
    std::string retryAfter;
    bool ok() const { return fallo == FalloInicio::Ninguno; }
};

/// True when the settings say the account is linked to Google (any value, even empty).
bool vinculadaAGoogle();

/// Device login with account creation allowed. `done` runs later, on the main thread.
void iniciarConDispositivo(services::BackendService& backend, const CredencialesDispositivo& c,
                           std::function<void(const ResultadoInicio&)> done);
/// Signs in with the sign-in service, then the Google login with `titleId` and account creation
/// allowed. A failed sign-in stops there (the device login is not tried instead).
void iniciarConGoogle(services::BackendService& backend, const std::string& titleId,
                      std::function<void(const ResultadoInicio&)> done);

}  // namespace lapida::online
