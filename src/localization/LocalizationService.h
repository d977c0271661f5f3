#pragma once
// The one holder of the menu texts: picks the language from the system, loads the language file
// (downloaded from the backend, or the copy packed with the game), keeps the chosen section in
// `translations` and raises OnChangeLanguage whenever that dictionary has been replaced.
//
// Offline: the last file that downloaded and scanned well is kept in the data folder
// (`cacheFile`, written atomically). A download that fails, answers an HTTP error or scans to
// fewer than two entries falls back to that copy, or to the packed one when there is none, so a
// player who has never been online still reads the packed texts.
#include <filesystem>
#include <map>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace lapida {

class LocalizationService : public Component {
  public:
    enum class Language { es = 0, en = 1 };
    enum class Type { inAPK = 0, download = 1 };

    static LocalizationService* Instance;
    /// Raised after a section has been scanned into `translations`.
    static Event<> OnChangeLanguage;

    std::map<std::string, std::string, std::less<>> translations;
    Language language = Language::en;
    Type type = Type::download;
    /// The packed language file's text.
    std::string multilanguageFile;
    /// Where the file is downloaded from (the backend's language-file address).
    std::string endpoint;
    /// The last good download; empty: none kept.
    std::filesystem::path cacheFile;

    /// Instance exists and holds two entries or more.
    static bool initialized();
    /// The section's code: "es" or "en".
    static const char* code(Language l);
    /// The language of the system (Spanish gives es, anything else en).
    static Language systemLanguage();

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Loads the file from `type`'s source and scans the section of `language`.
    void InitializeLanguageDictionary();
    /// Scans `json` into a new `translations`, then raises OnChangeLanguage.
    void InitializeMultiLanguage(const std::string& json);
    /// The key's text, or the missing-key text.
    std::string GetLocalizedText(std::string_view key) const;
    /// Sets the language and reloads the file (the settings panel's language choice).
    void changeLanguage(Language l);

    /// Downloads the file (a frame routine).
    Routine GetText();

    static constexpr const char* kMissingKey = "Esta clave no tiene asociado ningun texto: ";

  private:
    void useOfflineCopy(const std::string& why);
};

}  // namespace lapida
