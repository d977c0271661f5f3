/*
 * Holds typed values in a map and mirrors them to a JSON file. Getters read memory only, while a
 * change through a setter or a delete is followed by save(), which rewrites the whole file, so
 * there is no separate commit step. Each value is written with the name of its type, which lets
 * open() rebuild the same variant alternative.
 */
#include "platform/settings/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/settings/AtomicFile.h"

namespace lapida {
namespace fs = std::filesystem;
using nlohmann::json;

void Settings::open(fs::path file) {
    file_ = std::move(file);
    values_.clear();
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        json j = json::parse(ss.str());
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items()) {
            // One bad entry rejects the whole file, not just that key.
            if (!v.is_object() || !v.contains("type") || !v.contains("value")) throw std::runtime_error("bad entry " + k);
            // The tag picks the alternative, not the look of the number. A tag that is not a
            // string makes get() throw, which also ends in the catch below.
            const std::string type = v["type"].get<std::string>();
            if (type == "float") values_[k] = v["value"].get<float>();
            else if (type == "int") values_[k] = v["value"].get<int>();
            else if (type == "string") values_[k] = v["value"].get<std::string>();
            else throw std::runtime_error("unknown type of " + k);
        }
    } catch (const std::exception& e) {
        // Drops the entries read before the failure, so a half-loaded file is never used.
        values_.clear();
        fs::path aside = file_;
        aside += ".corrupt";
        fs::rename(file_, aside, ec);
        Log::warning("Settings file " + file_.string() + " could not be read (" + e.what() + "); starting empty, old file kept as " +
                     aside.string());
    }
}

void Settings::save() const {
    if (file_.empty()) return;
    json j = json::object();
    for (auto& [k, v] : values_) {
        // The library turns a list of pairs that each begin with a string into an object, so 0.5
        // is stored as {"type": "float", "value": 0.5}.
        if (auto* f = std::get_if<float>(&v)) j[k] = {{"type", "float"}, {"value", *f}};
        else if (auto* i = std::get_if<int>(&v)) j[k] = {{"type", "int"}, {"value", *i}};
        else j[k] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
    }
    std::string why;
    // After a failed write the new value stays in memory, and the next change tries to write the
    // full map again.
    if (!writeFileAtomically(file_, j.dump(1), &why)) Log::error("Settings could not be saved: " + why);
}

// Types are not converted: a key set with setInt(3) gives the fallback here, not 3. The other
// getters follow the same rule.
float Settings::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}
int Settings::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}
std::string Settings::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}
void Settings::setFloat(std::string_view key, float v) {
    // Assigning to the variant also replaces the type, so a key that held text becomes a float.
    values_[std::string(key)] = v;
    save();
}
void Settings::setInt(std::string_view key, int v) {
    values_[std::string(key)] = v;
    save();
}
void Settings::setString(std::string_view key, std::string_view v) {
    values_[std::string(key)] = std::string(v);
    save();
}
bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
void Settings::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    // An absent key changes nothing, so the file is not rewritten.
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}
void Settings::deleteAll() {
    values_.clear();
    save();
}

Settings& Settings::shared() {
    static Settings s;
    return s;
}

}  // namespace lapida
