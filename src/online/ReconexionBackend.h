#pragma once
// Offline play, and the way back: logs in again in the background with a growing, capped wait
// between tries, the same way the start-up did. Once in, the profile's unsent changes go out
// (and with nothing unsent the backend's copy is loaded); then the component removes itself.
#include <string>

#include "online/InicioSesion.h"
#include "platform/engine/Component.h"
#include "platform/net/Backoff.h"

namespace lapida {

class ReconexionBackend : public Component {
  public:
    services::BackendService* backend = nullptr;
    online::CredencialesDispositivo dispositivo;
    std::string titleId;
    bool conGoogle = false;

    void update() override;
    int intentos() const { return intentos_; }

  private:
    bool enCurso_ = false;
    double proximo_ = 0;
    int intentos_ = 0;
    net::Backoff espera_{{.first = 2, .cap = 60}};
};

}  // namespace lapida
