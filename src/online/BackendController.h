#pragma once
// The start-up: logs in (the device, or Google once the account is linked), waits for the
// start-up tasks (the profile loaded or set up, the tuning table received) and then loads the
// main menu while the bar fills. When the login or a task fails, or the start takes longer than
// a few seconds, the screen says so and offers Retry and Play offline; offline play goes on
// with the device's copy of the profile and the kept tuning table, and a reconnection keeps
// trying in the background (ReconexionBackend).
#include <chrono>
#include <string>

#include "online/InicioSesion.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace lapida {

class Slider;
class Text;
class LocalizedText;
class GameObject;
namespace services {
class BackendClient;
}

class BackendController : public Component {
  public:
    Ref<Slider> loadingBar;
    int numTask = 4;
    int actualTasks = 0;
    static constexpr int numTaskNewAccount = 5;
    static constexpr int numTaskLogin = 4;

    /// The backend and the device's credentials; the game's online services by default.
    services::BackendClient* backend = nullptr;
    online::CredencialesDispositivo dispositivo;
    std::string titleIdJuego = "LAPIDA";

    /// The failure panel: hidden until the start fails or takes too long.
    Ref<GameObject> panelFallo;
    Ref<Text> textoFallo;
    /// A line under the bar that says what the start is doing (optional).
    Ref<LocalizedText> estado;
    /// Wall-clock seconds the start may take before the panel offers a way out.
    double esperaMaxima = 6;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void AnonymousLogin();
    void LoginWithGoogle();
    void finishTask();
    Routine loadingBarScroll(float desiredValue);
    Routine LoadLevelAsyncronously();

    void OnLoginAndroidAnonymousSuccess(const services::LoginResult& result);
    void OnLoginAndroidAnonymousFailure(const online::ResultadoInicio& error);
    void OnBackendLoginGoogleError(const online::ResultadoInicio& error);
    void OnBackendLinkGoogleError(const services::BackendError& error);

    /// The panel's buttons.
    void Reintentar();
    void JugarSinConexion();

    bool cargandoMenu() const { return cargando_; }
    bool panelVisible() const;

  private:
    enum class Motivo { Lento, SinRed, Rechazado, Google };
    void mostrarFallo(Motivo m, const std::string& detalle = {});
    void iniciarSesion();
    void decir(const char* key);
    bool sesion_ = false;
    bool cargando_ = false;
    bool tablaContada_ = false;
    std::chrono::steady_clock::time_point inicio_;
};

}  // namespace lapida
