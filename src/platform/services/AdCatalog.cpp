/*
 * Reads the ad unit file into a fresh catalog and hands it over only when every check has passed.
 * Unreadable text, a wrong shape, a bad field and a negative time each set an error that names the
 * file and return false, leaving the caller's catalog untouched.
 */
#include "platform/services/AdCatalog.h"

#include <nlohmann/json.hpp>

#include "platform/engine/AssetFile.h"

namespace lapida::services {

bool AdCatalog::load(const std::filesystem::path& file, AdCatalog& out, std::string& error) {
    auto text = readAssetFile(file);
    if (!text) {
        error = "cannot read " + file.string();
        return false;
    }
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("units") || !j["units"].is_object()) {
        error = file.string() + ": not an object with 'units'";
        return false;
    }
    AdCatalog c;
    try {
        c.countdownSeconds = j.value("countdownSeconds", c.countdownSeconds);
        c.loadSeconds = j.value("loadSeconds", c.loadSeconds);
        // One unit without a string `rewardType` or a numeric `amount` throws here and so rejects
        // the whole file.
        for (auto it = j["units"].begin(); it != j["units"].end(); ++it) {
            AdUnit u{it.key(), it->at("rewardType").get<std::string>(),
                     it->at("amount").get<double>()};
            c.units.emplace(u.id, u);
        }
    } catch (const nlohmann::json::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    if (c.countdownSeconds < 0 || c.loadSeconds < 0) {
        error = file.string() + ": times must not be negative";
        return false;
    }
    out = std::move(c);
    return true;
}

}  // namespace lapida::services
