/*
 * Retries the login from update() until one succeeds, with a single attempt open at a time. A
 * failure sets the time of the next attempt; a success hands the session to the player's profile
 * and destroys the component.
 */
#include "online/ReconexionBackend.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida {

void ReconexionBackend::update() {
    Engine& e = Engine::get();
    if (enCurso_ || !backend || e.unscaledTime() < proximo_) return;
    // Set before the login starts, so later frames cannot open a second attempt while this one
    // waits.
    enCurso_ = true;
    ++intentos_;
    Ref<ReconexionBackend> self = this;
    auto hecho = [self](const online::ResultadoInicio& r) {
        if (!self) return;
        self->enCurso_ = false;
        if (!r.ok()) {
            self->proximo_ = Engine::get().unscaledTime() + self->espera_.failed(r.retryAfter);
            return;
        }
        Log::info("Conexión recuperada con el servidor del juego");
        if (DatosJugador* dj = DatosJugador::Dj) {
            // Read before sesionIniciada, so it tells whether changes were waiting before the
            // login; if so, the backend's copy is not loaded over them.
            const bool pendiente = dj->pendienteDeEnvio();
            dj->sesionIniciada(r.login.playerId);
            if (r.login.newlyCreated) {
                // The account is new: set it up as the start-up would (offline progress kept).
                dj->setNewPlayer();
                dj->SetDefaultUsername(r.login.playerId.substr(0, 10));
            } else if (!pendiente) {
                dj->GetUserData(r.login.playerId);
            }
        }
        Engine::get().destroy(self.get());
    };
    if (conGoogle)
        online::iniciarConGoogle(*backend, titleId, hecho);
    else
        online::iniciarConDispositivo(*backend, dispositivo, hecho);
}

}  // namespace lapida
