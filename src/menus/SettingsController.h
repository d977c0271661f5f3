#pragma once
// The settings panel: volume, language, the display name (three characters at least; a refused
// name says why beside the field), linking the account to Google with its explanation, and
// removing that link, which also clears this device's settings.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace lapida {

class GameObject;
class Slider;
class Text;
class InputField;
class Dropdown;
class LocalizedText;
namespace services {
class BackendService;
struct BackendError;
}  // namespace services

class SettingsController : public Component {
  public:
    Ref<GameObject> settingsPanel;
    Ref<GameObject> linkGooglePanel;
    Ref<GameObject> changeUsernameButton;
    Ref<GameObject> infoLinkGoogle;
    Ref<Slider> volumeSlider;
    Ref<Text> textUsername;
    Ref<InputField> inputFieldUsername;
    Ref<Dropdown> desplegableIdiomas;
    /// Beside the name field: why a name was not taken (or that it was).
    Ref<LocalizedText> motivoNombre;
    /// Under the Google buttons: a link or unlink that did not go through.
    Ref<LocalizedText> avisoGoogle;
    /// Shown while the account is linked (the unlink button and its caption).
    Ref<GameObject> unlinkGooglePanel;

    /// The backend; the game's online services by default.
    services::BackendService* backend = nullptr;

    void start() override;
    /// Opening the panel shows the volume as it stands.
    void onEnable() override;

    void activarBotonSetting();
    void LlamarCambiarVolumen(float value);
    void ActualizarIdioma(int option);
    void activarBotonCambiarNombre(const std::string& text);
    void SetUsername();
    void activarInfoLinkGoogle();
    void LinkAccountToGoogle();
    void deleteAccount();
    void OnBackendLinkGoogleError(const services::BackendError& error);

    /// Length as the name rule counts it: UTF-16 code units.
    static int unidadesUtf16(const std::string& utf8);
    static constexpr int kMinimoNombre = 3;

  private:
    void mostrarMotivo(const char* key);
    void mostrarEstadoGoogle();
};

}  // namespace lapida
