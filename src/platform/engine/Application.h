#pragma once
// Facts about the running application: version, clock, language, data folder.
#include <cstdint>
#include <filesystem>
#include <string>

namespace lapida {

enum class SystemLanguage { Spanish, Other };

struct Application {
    static std::string version();
    /// Seconds since the Unix epoch, UTC.
    static std::int64_t utcNowSeconds();
    /// "YYYY-MM-DDTHH:MM:SSZ".
    static std::string utcNowIso();
    /// The first preferred locale SDL reports, else LANGUAGE / LC_ALL / LC_MESSAGES / LANG
    /// (overridable for tests and by the --lang option).
    static SystemLanguage systemLanguage();
    static void overrideSystemLanguage(SystemLanguage l);
    static void clearSystemLanguageOverride();
    /// Where settings and the embedded database live ($XDG_DATA_HOME/lapida by default).
    static const std::filesystem::path& dataDir();
    static void setDataDir(std::filesystem::path dir);
    /// The shipped assets folder (maps, language file, tuning table, ad units).
    static std::filesystem::path assetsDir();
};

}  // namespace lapida
