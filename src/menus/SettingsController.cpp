/*
 * Connects the settings controls to the profile, the language service and the backend. Control
 * changes act at once, while name and Google requests finish later in callbacks. The panel may be
 * gone by then, so the callbacks hold a Ref to it, record the result in the profile regardless,
 * and touch the panel only if it is still there.
 */
#include "menus/SettingsController.h"

#include "localization/LocalizationService.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/services/BackendService.h"
#include "platform/services/GoogleSignIn.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"

namespace lapida {

// Measures a name in UTF-16 units rather than bytes: "ñ" is two bytes but one unit, and an emoji
// of four bytes is two units. The text is taken to be well-formed UTF-8.
int SettingsController::unidadesUtf16(const std::string& utf8) {
    int n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int largo = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += largo == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
        // A sequence cut short at the end still counts, and stepping past the end simply finishes
        // the loop.
        i += static_cast<std::size_t>(largo);
    }
    return n;
}

void SettingsController::start() {
    // A backend assigned beforehand is kept. Without online services it stays null, and the name
    // and Google commands return early.
    if (!backend)
        if (auto* online = services::OnlineServices::get()) backend = &online->backend();
    mostrarEstadoGoogle();
    if (Slider* s = volumeSlider.get())
        s->onValueChanged.subscribe(*this, [this](float v) { LlamarCambiarVolumen(v); });
    // The value is set silently and before the subscription, so starting the panel does not reload
    // the language file.
    if (Dropdown* d = desplegableIdiomas.get()) {
        // The dropdown starts at the language in use.
        if (LocalizationService::Instance)
            d->setValueWithoutNotify(LocalizationService::Instance->language ==
                                             LocalizationService::Language::es
                                         ? 0
                                         : 1);
        d->onValueChanged.subscribe(*this, [this](int o) { ActualizarIdioma(o); });
    }
    if (InputField* f = inputFieldUsername.get()) {
        f->onValueChanged.subscribe(*this,
                                    [this](const std::string& t) { activarBotonCambiarNombre(t); });
        // The field may already hold text, so the button is matched to it before the first edit.
        activarBotonCambiarNombre(f->text());
    }
    if (Text* t = textUsername.get(); t && DatosJugador::Dj) t->setText(DatosJugador::Dj->username);
}

void SettingsController::onEnable() {
    if (Slider* s = volumeSlider.get(); s && DatosJugador::Dj) s->setValue(DatosJugador::Dj->volumenJuego);
    // A reason or notice left from an earlier visit is hidden before the player sees the panel
    // again.
    if (GameObject* m = motivoNombre ? &motivoNombre->gameObject() : nullptr) m->setActive(false);
    if (GameObject* a = avisoGoogle ? &avisoGoogle->gameObject() : nullptr) a->setActive(false);
    mostrarEstadoGoogle();
}

void SettingsController::activarBotonSetting() {
    GameObject* p = settingsPanel.get();
    if (!p) return;
    if (p->activeSelf()) {
        p->setActive(false);
        return;
    }
    p->setActive(true);
    // settingsPanel may be a different object from this component's own, in which case opening it
    // does not run onEnable, so the slider is set here too.
    if (Slider* s = volumeSlider.get(); s && DatosJugador::Dj) s->setValue(DatosJugador::Dj->volumenJuego);
}

void SettingsController::LlamarCambiarVolumen(float value) {
    if (DatosJugador::Dj) DatosJugador::Dj->CambiarVolumen2(value);
}

// Option 0 is Spanish and any other is English, the same order start uses to preselect the
// language.
void SettingsController::ActualizarIdioma(int option) {
    if (LocalizationService* l = LocalizationService::Instance)
        l->changeLanguage(option == 0 ? LocalizationService::Language::es
                                      : LocalizationService::Language::en);
}

// Runs on each edit, so the reason left by a rejected name disappears once the text is long enough
// or the field is empty.
void SettingsController::activarBotonCambiarNombre(const std::string& text) {
    const int n = unidadesUtf16(text);
    if (GameObject* b = changeUsernameButton.get()) b->setActive(n >= kMinimoNombre);
    // A short name gets its reason at once; an empty field says nothing.
    if (n > 0 && n < kMinimoNombre)
        mostrarMotivo("SETTINGS_NAME_SHORT");
    else if (motivoNombre)
        motivoNombre->gameObject().setActive(false);
}

void SettingsController::mostrarMotivo(const char* key) {
    if (!motivoNombre) return;
    // Activated first, since LocalizeText does nothing on an inactive label. setKey then replaces
    // the refresh begun by the activation with one for the new key.
    motivoNombre->gameObject().setActive(true);
    motivoNombre->setKey(key);
}

void SettingsController::SetUsername() {
    InputField* f = inputFieldUsername.get();
    if (!f || !backend) return;
    const std::string nombre = f->text();
    // The same limit that shows the button, checked again so that a short name is not sent to the
    // backend.
    if (unidadesUtf16(nombre) < kMinimoNombre) {
        mostrarMotivo("SETTINGS_NAME_SHORT");
        return;
    }
    Ref<SettingsController> self = this;
    backend->updateDisplayName(
        nombre,
        [self](const services::DisplayNameResult& r) {
            // The profile takes the name from the answer, not the one typed, even if the panel is
            // gone. MainMenuController::update then carries it to the home page.
            if (DatosJugador::Dj) DatosJugador::Dj->username = r.displayName;
            if (!self) return;
            if (Text* t = self->textUsername.get()) t->setText(r.displayName);
            self->mostrarMotivo("SETTINGS_NAME_SAVED");
        },
        [self](const services::BackendError& e) {
            // The name stays as it was; the player learns why beside the field.
            Log::info("Nombre rechazado: " + e.code + " " + e.message);
            if (!self) return;
            // Tested first so that a lost connection is not blamed on the name. Any other code
            // than the taken one is reported as an invalid name.
            if (e.networkFailure)
                self->mostrarMotivo("SETTINGS_NAME_OFFLINE");
            else if (e.code == "display_name_taken")
                self->mostrarMotivo("SETTINGS_NAME_TAKEN");
            else
                self->mostrarMotivo("SETTINGS_NAME_INVALID");
        });
}

void SettingsController::activarInfoLinkGoogle() {
    if (GameObject* i = infoLinkGoogle.get()) i->setActive(!i->activeSelf());
}

void SettingsController::mostrarEstadoGoogle() {
    // Without a profile the account counts as not linked, so the link panel is the one shown.
    const bool vinculada = DatosJugador::Dj && DatosJugador::Dj->linkedToGoogle;
    if (GameObject* p = linkGooglePanel.get()) p->setActive(!vinculada);
    if (GameObject* p = unlinkGooglePanel.get()) p->setActive(vinculada);
}

// Works in two steps: the sign-in yields a server code, then the backend links the account with
// it. The profile and the stored flag change only after the backend has accepted.
void SettingsController::LinkAccountToGoogle() {
    if (!backend) return;
    Ref<SettingsController> self = this;
    // Captured apart from self so that linking goes on after the panel is gone; the backend
    // therefore has to outlive the sign-in.
    services::BackendService* b = backend;
    services::GoogleSignIn::instance().authenticate([self, b](bool ok, const std::string& error) {
        if (!ok) {
            Log::info("Google: " + error);
            if (self && self->avisoGoogle) {
                self->avisoGoogle->gameObject().setActive(true);
                self->avisoGoogle->setKey("SETTINGS_GOOGLE_ERROR");
            }
            return;
        }
        b->linkGoogle(
            services::GoogleSignIn::instance().serverAuthCode(),
            [self](const services::Empty&) {
                Settings::shared().setString("LINKEDTOGOOGLE", "true");
                if (DatosJugador::Dj) DatosJugador::Dj->linkedToGoogle = true;
                if (self) self->mostrarEstadoGoogle();
            },
            [self](const services::BackendError& e) {
                if (self) self->OnBackendLinkGoogleError(e);
            });
    });
}

void SettingsController::OnBackendLinkGoogleError(const services::BackendError& e) {
    // Only the log level depends on the kind of failure; the player gets the same notice either
    // way.
    if (e.networkFailure)
        Log::warning("Error Linkando Google");
    else
        Log::error("Error Linkando Google");
    if (avisoGoogle) {
        avisoGoogle->gameObject().setActive(true);
        avisoGoogle->setKey("SETTINGS_GOOGLE_ERROR");
    }
}

// Unlinks Google, and does nothing for a profile that is not linked. Success also clears the whole
// settings store, including the map choice under "mapaActual", so the next SetSelectedMapText
// reads the default "map1". On failure the settings and the linked flag stay as they were.
void SettingsController::deleteAccount() {
    if (!backend || !DatosJugador::Dj || !DatosJugador::Dj->linkedToGoogle) return;
    Ref<SettingsController> self = this;
    backend->unlinkGoogle(
        [self](const services::Empty&) {
            // The next start logs in with the device again.
            Settings::shared().deleteAll();
            if (DatosJugador::Dj) DatosJugador::Dj->linkedToGoogle = false;
            if (self) self->mostrarEstadoGoogle();
        },
        [self](const services::BackendError& e) {
            Log::info("Desvincular Google: " + e.message);
            if (self && self->avisoGoogle) {
                self->avisoGoogle->gameObject().setActive(true);
                self->avisoGoogle->setKey("SETTINGS_GOOGLE_ERROR");
            }
        });
}

}  // namespace lapida
