/*
 * Wraps the backend's two logins so that callers get a single ResultadoInicio whichever way they
 * came in and however it ended. A success fills only the login and leaves the failure at Ninguno;
 * a backend error goes through desdeError. The Google path has two steps, and the second starts
 * from the callback of the first.
 */
#include "online/InicioSesion.h"

#include "platform/services/GoogleSignIn.h"
#include "platform/settings/Settings.h"

namespace lapida::online {

namespace {

ResultadoInicio desdeError(const services::BackendError& e) {
    ResultadoInicio r;
    // Only a network failure becomes Red; other backend errors count as Rechazado, and both keep
    // the retryAfter text for the caller's next wait.
    r.fallo = e.networkFailure ? FalloInicio::Red : FalloInicio::Rechazado;
    r.mensaje = e.message;
    r.retryAfter = e.retryAfter;
    return r;
}

}  // namespace

bool vinculadaAGoogle() { return Settings::shared().hasKey("LINKEDTOGOOGLE"); }

void iniciarConDispositivo(services::BackendService& backend, const CredencialesDispositivo& c,
                           std::function<void(const ResultadoInicio&)> done) {
    backend.loginWithDevice(
        c.deviceId, c.installSecret, true,
        [done](const services::LoginResult& l) {
            ResultadoInicio r;
            r.login = l;
            done(r);
        },
        [done](const services::BackendError& e) { done(desdeError(e)); });
}

void iniciarConGoogle(services::BackendService& backend, const std::string& titleId,
                      std::function<void(const ResultadoInicio&)> done) {
    // The pointer is used when the sign-in answers, after this function may have returned, so the
    // backend must outlive that wait.
    services::BackendService* b = &backend;
    services::GoogleSignIn::instance().authenticate(
        [b, titleId, done](bool ok, const std::string& error) {
            if (!ok) {
                ResultadoInicio r;
                r.fallo = FalloInicio::GoogleNoDisponible;
                r.mensaje = error;
                done(r);
                return;
            }
            // Read only after a successful sign-in.
            const std::string code = services::GoogleSignIn::instance().serverAuthCode();
            b->loginWithGoogle(
                titleId, code, true,
                [done](const services::LoginResult& l) {
                    ResultadoInicio r;
                    r.login = l;
                    done(r);
                },
                [done](const services::BackendError& e) { done(desdeError(e)); });
        });
}

}  // namespace lapida::online
