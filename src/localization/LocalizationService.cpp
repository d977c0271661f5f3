/*
 * Fills one dictionary with the texts of the current language, taken from the packed text or from
 * a download with its fallbacks. Each route ends in InitializeMultiLanguage, which replaces the
 * dictionary first and raises the event afterwards, so listeners read the new texts. awake settles
 * which instance is the live one, and start relies on that before it loads anything.
 */
#include "localization/LocalizationService.h"


#include "localization/LanguageFile.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/AtomicFile.h"

namespace lapida {

LocalizationService* LocalizationService::Instance = nullptr;
Event<> LocalizationService::OnChangeLanguage;

namespace {
// A hanging connection must not keep an offline player on scene texts for long.
constexpr double kConnectTimeout = 4;
constexpr double kWholeTimeout = 10;

// Counts the entries before duplicate keys merge, with the same floor of two that initialized()
// sets for the dictionary.
bool scansWell(const std::string& text, LocalizationService::Language l) {
    return scanLanguageSection(text, LocalizationService::code(l)).size() > 1;
}
}  // namespace

bool LocalizationService::initialized() { return Instance && Instance->translations.size() > 1; }

const char* LocalizationService::code(Language l) { return l == Language::es ? "es" : "en"; }

LocalizationService::Language LocalizationService::systemLanguage() {
    return Application::systemLanguage() == SystemLanguage::Spanish ? Language::es : Language::en;
}

void LocalizationService::awake() {
    // The service is made once and lives for the whole game; a second one gives way.
    if (Instance && Instance != this) {
        Engine::get().destroy(&gameObject());
        return;
    }
    Instance = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
}

void LocalizationService::start() {
    // Only the instance that awake accepted picks a language and loads the file.
    if (Instance != this) return;
    language = systemLanguage();
    InitializeLanguageDictionary();
}

void LocalizationService::onDestroy() {
    // A copy that gave way must not clear the pointer to the live service.
    if (Instance == this) Instance = nullptr;
}

void LocalizationService::InitializeLanguageDictionary() {
    if (type == Type::download) startRoutine(GetText());
    else InitializeMultiLanguage(multilanguageFile);
}

void LocalizationService::changeLanguage(Language l) {
    language = l;
    InitializeLanguageDictionary();
}

void LocalizationService::InitializeMultiLanguage(const std::string& json) {
    // Built aside and moved in whole, so no text of the previous language lingers. A key that
    // occurs twice keeps its last text.
    std::map<std::string, std::string, std::less<>> fresh;
    for (auto& [k, v] : scanLanguageSection(json, code(language))) fresh[k] = std::move(v);
    translations = std::move(fresh);
    if (OnChangeLanguage.size() > 0) OnChangeLanguage.invoke();
}

std::string LocalizationService::GetLocalizedText(std::string_view key) const {
    // Until the dictionary is ready, a key gets the same missing-key answer as an unknown one.
    if (initialized())
        if (auto it = translations.find(key); it != translations.end()) return it->second;
    return std::string(kMissingKey) + std::string(key);
}

Routine LocalizationService::GetText() {
    if (endpoint.empty()) {
        useOfflineCopy("no language-file address");
        co_return;
    }
    net::HttpRequest request;
    request.url = endpoint;
    request.connectTimeoutSeconds = kConnectTimeout;
    request.timeoutSeconds = kWholeTimeout;
    Future<net::HttpResponse> answer = net::HttpClient::shared().fetch(std::move(request));
    net::HttpResponse r = co_await answer;
    if (r.networkError) {
        useOfflineCopy(r.error);
        co_return;
    }
    if (r.httpError()) {
        useOfflineCopy("HTTP " + std::to_string(r.status));
        co_return;
    }
    // `language` is read after the wait, so a change made during the download decides which
    // section is checked and loaded.
    if (!scansWell(r.body, language)) {
        useOfflineCopy(std::string("the answer holds no section \"") + code(language) + "\"");
        co_return;
    }
    // Written only after the scan, so a bad answer cannot replace the last good copy. A failed
    // write costs just the offline copy; the new texts still load below.
    if (!cacheFile.empty()) {
        std::string error;
        if (!writeFileAtomically(cacheFile, r.body, &error))
            Log::warning("The language file could not be kept for offline use: " + error);
    }
    InitializeMultiLanguage(r.body);
}

void LocalizationService::useOfflineCopy(const std::string& why) {
    // Handled here (the texts still show), so a warning rather than an error.
    std::optional<std::string> kept;
    if (!cacheFile.empty()) kept = readWholeFile(cacheFile);
    // The copy was checked for the language in use when it was stored, so it is scanned again for
    // the current one.
    if (kept && scansWell(*kept, language)) {
        Log::warning("No se pudo descargar el archivo de idiomas (" + why +
                     "); se usa la última copia descargada / The language file could not be downloaded; "
                     "using the last copy downloaded");
        InitializeMultiLanguage(*kept);
    } else {
        Log::warning("No se pudo descargar el archivo de idiomas (" + why +
                     "); se usa la copia del juego / The language file could not be downloaded; using "
                     "the copy packed with the game");
        InitializeMultiLanguage(multilanguageFile);
    }
}

}  // namespace lapida
