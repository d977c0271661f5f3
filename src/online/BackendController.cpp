/*
 * Takes the game from launch to the main menu by counting finished start-up tasks. start()
 * subscribes to the completion events of the profile and the shop data and then logs in, through
 * Google or the device; a successful login asks the profile to load or be set up, and finishTask()
 * starts the menu load when the count reaches numTask. Failures and a slow start meet in
 * mostrarFallo(), whose panel leads to Reintentar() or JugarSinConexion(). cargando_ is set when
 * the menu load begins and not cleared again, so from then on new failures, retries and second
 * loads are ignored.
 */
#include "online/BackendController.h"

#include <algorithm>

#include "localization/LocalizedText.h"
#include "online/ReconexionBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/BackendClient.h"
#include "platform/services/GoogleSignIn.h"
#include "platform/services/OnlineServices.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida {

namespace {

bool enEspanol() { return Application::systemLanguage() == SystemLanguage::Spanish; }

}  // namespace

void BackendController::awake() {
    using services::GoogleSignIn;
    GoogleSignIn::initializeInstance(services::GoogleSignInConfiguration::Builder()
                                         .addOauthScope("profile")
                                         .requestServerAuthCode(false)
                                         .build());
    GoogleSignIn::setDebugLogEnabled(true);
    GoogleSignIn::activate();
}

void BackendController::start() {
    // Both events are static and outlive this component, so onDestroy() has to unsubscribe or they
    // would call into a destroyed object.
    DatosJugador::NewTaskDone.subscribe(*this, [this] { finishTask(); });
    ObtencionDatosTienda::NewTaskDone.subscribe(*this, [this] {
        // Remembered apart from the count so that Reintentar() can reset the count without losing
        // a table that already arrived.
        tablaContada_ = true;
        finishTask();
    });
    if (auto* online = services::OnlineServices::get()) {
        if (!backend) backend = &online->backend();
        if (dispositivo.deviceId.empty())
            dispositivo = {online->device().deviceId, online->device().installSecret};
        titleIdJuego = online->titleId();
    }
    if (backend && backend->titleId().empty()) backend->setTitleId(titleIdJuego);
    if (DatosJugador::Dj && !DatosJugador::Dj->backend) DatosJugador::Dj->backend = backend;
    startRoutine(loadingBarScroll(0.5f));
    if (GameObject* p = panelFallo.get()) p->setActive(false);
    iniciarSesion();
}

void BackendController::onDestroy() {
    DatosJugador::NewTaskDone.unsubscribe(*this);
    ObtencionDatosTienda::NewTaskDone.unsubscribe(*this);
}

void BackendController::decir(const char* key) {
    if (LocalizedText* t = estado.get()) t->setKey(key);
}

void BackendController::iniciarSesion() {
    inicio_ = std::chrono::steady_clock::now();
    decir("STARTUP_CONNECTING");
    if (!backend) {
        Log::warning("Sin servidor del juego: se juega sin conexión");
        mostrarFallo(Motivo::SinRed);
        return;
    }
    if (online::vinculadaAGoogle())
        LoginWithGoogle();
    else
        AnonymousLogin();
}

void BackendController::AnonymousLogin() {
    // The answer can come after this component has gone, so the callback holds a Ref and checks it
    // before touching the controller.
    Ref<BackendController> self = this;
    online::iniciarConDispositivo(*backend, dispositivo, [self](const online::ResultadoInicio& r) {
        if (!self) return;
        if (r.ok())
            self->OnLoginAndroidAnonymousSuccess(r.login);
        else
            self->OnLoginAndroidAnonymousFailure(r);
    });
}

void BackendController::LoginWithGoogle() {
    Ref<BackendController> self = this;
    online::iniciarConGoogle(*backend, backend->titleId(), [self](const online::ResultadoInicio& r) {
        if (!self) return;
        if (r.fallo == online::FalloInicio::GoogleNoDisponible) {
            // Nothing else is tried; the screen says so rather than waiting for ever.
            Log::warning("Google: " + r.mensaje);
            self->mostrarFallo(Motivo::Google, r.mensaje);
            return;
        }
        if (!r.ok()) {
            self->OnBackendLoginGoogleError(r);
            return;
        }
        self->sesion_ = true;
        self->decir("STARTUP_LOADING_PROFILE");
        if (DatosJugador* dj = DatosJugador::Dj) {
            dj->sesionIniciada(r.login.playerId);
            dj->GetUserData(r.login.playerId);
        }
    });
}

void BackendController::OnLoginAndroidAnonymousSuccess(const services::LoginResult& result) {
    sesion_ = true;
    DatosJugador* dj = DatosJugador::Dj;
    if (!dj) return;
    dj->sesionIniciada(result.playerId);
    decir(result.newlyCreated ? "STARTUP_CREATING_ACCOUNT" : "STARTUP_LOADING_PROFILE");
    if (result.newlyCreated) {
        // The reset is counted while numTask is still 4; the set-up's completions come later.
        dj->setNewPlayer();
        dj->SetDefaultUsername(result.playerId.substr(0, 10));
        // A new account has one more task to wait for, so the menu load starts at the fifth
        // completion instead of the fourth.
        numTask = numTaskNewAccount;
    } else {
        dj->GetUserData(result.playerId);
        numTask = numTaskLogin;
    }
}

void BackendController::OnLoginAndroidAnonymousFailure(const online::ResultadoInicio& error) {
    // A lost network logs a warning; any other failure logs an error, the kind BugReporter
    // records, and passes its message on to the panel.
    if (error.fallo == online::FalloInicio::Red) {
        Log::warning("Logeado falló: " + error.mensaje);
        mostrarFallo(Motivo::SinRed);
    } else {
        Log::error("Logeado falló: " + error.mensaje);
        mostrarFallo(Motivo::Rechazado, error.mensaje);
    }
}

void BackendController::OnBackendLoginGoogleError(const online::ResultadoInicio& error) {
    if (error.fallo == online::FalloInicio::Red) {
        Log::warning("Error: " + error.mensaje);
        mostrarFallo(Motivo::SinRed);
    } else {
        Log::error("Error");
        mostrarFallo(Motivo::Rechazado, error.mensaje);
    }
}

void BackendController::OnBackendLinkGoogleError(const services::BackendError&) {
    Log::error("Error");
}

void BackendController::finishTask() {
    ++actualTasks;
    // The test runs only when a task is counted, so changing numTask alone starts nothing. With
    // numTask at 4 the fourth call loads the menu, unless offline play has already begun loading
    // it.
    if (actualTasks == numTask && !cargando_) {
        cargando_ = true;
        startRoutine(LoadLevelAsyncronously());
    }
}

Routine BackendController::loadingBarScroll(float desiredValue) {
    // The bar gains one unit per second, so going from 0 to 0.5 takes about half a second; a bar
    // already past the target is left alone.
    while (loadingBar && loadingBar->value() < desiredValue) {
        loadingBar->setValue(loadingBar->value() + Time::deltaTime());
        co_await nextFrame();
    }
}

Routine BackendController::LoadLevelAsyncronously() {
    if (LocalizedText* t = estado.get()) t->gameObject().setActive(true);
    decir("STARTUP_LOADING_MENU");
    // The panel may be up when this runs: the slow-start notice cancels nothing, so a login that
    // answers late can still complete the tasks and open the menu.
    if (GameObject* p = panelFallo.get()) p->setActive(false);
    auto op = Engine::get().loadSceneAsync("MainMenu");
    while (op && !op->isDone) {
        if (Slider* bar = loadingBar.get()) {
            const float paso = 0.5f + 0.5f * std::clamp(op->progress / 0.9f, 0.0f, 1.0f);
            bar->setValue(std::min(bar->maxValue, bar->value() + paso));
        }
        co_await nextFrame();
    }
}

void BackendController::update() {
    if (cargando_ || panelVisible()) return;
    // iniciarSesion() renews inicio_, so a retry gets the whole wait again. The steady clock keeps
    // a change of the system time from cutting the wait short.
    const double pasado =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
    if (pasado >= esperaMaxima) mostrarFallo(Motivo::Lento);
}

bool BackendController::panelVisible() const {
    const GameObject* p = panelFallo.get();
    return p && p->activeSelf();
}

// detalle reaches the panel only for Rechazado; the other reasons show fixed text. A system
// language other than Spanish gets the English wording.
void BackendController::mostrarFallo(Motivo m, const std::string& detalle) {
    if (cargando_) return;
    const bool es = enEspanol();
    std::string texto;
    switch (m) {
        case Motivo::Lento:
            texto = es ? "El servidor del juego tarda en responder."
                       : "The game server is taking too long to answer.";
            break;
        case Motivo::SinRed:
            texto = es ? "No se puede conectar con el servidor del juego."
                       : "The game server cannot be reached.";
            break;
        case Motivo::Rechazado:
            texto = (es ? "El servidor rechazó el inicio de sesión: "
                        : "The server refused the login: ") +
                    detalle;
            break;
        case Motivo::Google:
            texto = es ? "No se pudo iniciar sesión con Google."
                       : "Signing in with Google did not work.";
            break;
    }
    texto += es ? "\nPuedes reintentar o jugar sin conexión: tu progreso se guarda en este "
                  "dispositivo y se envía cuando vuelva la conexión."
                : "\nYou can retry or play offline: your progress is kept on this device and "
                  "sent when the connection is back.";
    if (Text* t = textoFallo.get()) t->setText(texto);
    if (LocalizedText* t = estado.get()) t->gameObject().setActive(false);  // the panel says it
    if (GameObject* p = panelFallo.get()) p->setActive(true);
}

void BackendController::Reintentar() {
    if (cargando_) return;
    if (GameObject* p = panelFallo.get()) p->setActive(false);
    numTask = numTaskLogin;
    // If the table is already in, it counts as one and three more completions reach the 4 of
    // numTaskLogin; otherwise all four are awaited.
    actualTasks = tablaContada_ ? 1 : 0;
    if (ObtencionDatosTienda* t = ObtencionDatosTienda::Instance) t->reintentar();
    if (LocalizedText* t = estado.get()) t->gameObject().setActive(true);
    iniciarSesion();
    // iniciarSesion() can fail on the spot, for instance with no backend, and mostrarFallo() then
    // hides this line, so the retry text is set only while the panel is down.
    if (!panelVisible()) decir("STARTUP_RETRYING");
}

void BackendController::JugarSinConexion() {
    if (cargando_) return;
    Log::info("Se juega sin conexión con la copia del perfil de este dispositivo");
    // A reconnection is needed only if the profile has no session yet, and is possible only with a
    // backend. It goes on the profile's object, not this one, and follows the same choice of login
    // as iniciarSesion().
    if (DatosJugador* dj = DatosJugador::Dj; dj && !dj->sesionLista() && backend) {
        auto& r = dj->gameObject().addComponent<ReconexionBackend>();
        r.backend = backend;
        r.dispositivo = dispositivo;
        r.titleId = backend->titleId();
        r.conGoogle = online::vinculadaAGoogle();
    }
    cargando_ = true;
    startRoutine(LoadLevelAsyncronously());
}

}  // namespace lapida
