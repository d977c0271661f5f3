/*
 * Supplies process-wide facts with no object to create. The clock is read on every call, and two
 * file-level variables hold the only state: a language override and the data folder.
 * systemLanguage answers from the override when there is one, and otherwise asks SDL and then the
 * environment afresh each time. dataDir settles its folder on first use and keeps it, so
 * setDataDir should run before anything reads the folder.
 */
#include "platform/engine/Application.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

namespace lapida {
namespace {
std::optional<SystemLanguage> gLanguage;
std::filesystem::path gDataDir;
}  // namespace

std::string Application::version() { return LAPIDA_VERSION_TEXT; }

std::int64_t Application::utcNowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Application::utcNowIso() {
    std::time_t t = static_cast<std::time_t>(utcNowSeconds());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

SystemLanguage Application::systemLanguage() {
    if (gLanguage) return *gLanguage;
    // The user's first preferred language (SDL reads the desktop's or the phone's setting).
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // The language text must be compared before SDL_free releases the list it belongs to.
        std::optional<SystemLanguage> first;
        if (locales[0].language)
            first = std::string_view(locales[0].language) == "es" ? SystemLanguage::Spanish : SystemLanguage::Other;
        SDL_free(locales);
        if (first) return *first;
    }
    // The first variable that is set and not empty decides, even against a later one: LANGUAGE=en
    // with LANG=es_ES gives Other.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return (v[0] == 'e' && v[1] == 's') ? SystemLanguage::Spanish : SystemLanguage::Other;
    }
    return SystemLanguage::Other;
}

void Application::overrideSystemLanguage(SystemLanguage l) { gLanguage = l; }
void Application::clearSystemLanguageOverride() { gLanguage.reset(); }

const std::filesystem::path& Application::dataDir() {
    if (gDataDir.empty()) {
        // SDL's per-user folder: $XDG_DATA_HOME/lapida on Linux, the app's own files on a phone.
        if (char* pref = SDL_GetPrefPath("", "lapida")) {
            gDataDir = pref;
            SDL_free(pref);
        } else {
            gDataDir = std::filesystem::temp_directory_path() / "lapida";
        }
    }
    return gDataDir;
}

// An empty path makes the next dataDir call choose the default again.
void Application::setDataDir(std::filesystem::path dir) { gDataDir = std::move(dir); }

std::filesystem::path Application::assetsDir() {
    if (const char* a = std::getenv("LAPIDA_ASSETS"); a && *a) return a;
    return LAPIDA_ASSETS_DIR;
}

}  // namespace lapida
