/*
 * Holds one JSON object in memory and moves it to and from a single file. Callers edit it through
 * the references that section() returns, and nothing reaches the disk until commit() writes the
 * whole document.
 */
#include "platform/settings/DeviceStore.h"

#include "platform/log/Log.h"
#include "platform/settings/AtomicFile.h"

namespace lapida {
namespace fs = std::filesystem;
using nlohmann::json;

void DeviceStore::open(fs::path file) {
    file_ = std::move(file);
    doc_ = json::object();
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    auto text = readWholeFile(file_);
    try {
        // An unreadable file is handled like a malformed one, by the catch below.
        if (!text) throw std::runtime_error("unreadable");
        json j = json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        // Reached only after both checks, so a failure leaves doc_ as the empty object set above.
        doc_ = std::move(j);
    } catch (const std::exception& e) {
        fs::path aside = file_;
        aside += ".corrupt";
        fs::rename(file_, aside, ec);
        Log::warning("Device store " + file_.string() + " could not be read (" + e.what() +
                     "); starting empty, old file kept as " + aside.string());
    }
}

json& DeviceStore::section(std::string_view name) {
    json& s = doc_[std::string(name)];
    // A value of any other kind under this name is replaced, and what it held is lost.
    if (!s.is_object()) s = json::object();
    return s;
}

const json* DeviceStore::find(std::string_view name) const {
    auto it = doc_.find(std::string(name));
    return it == doc_.end() ? nullptr : &*it;
}

void DeviceStore::erase(std::string_view name) { doc_.erase(std::string(name)); }

bool DeviceStore::commit() {
    // A store that was never opened has nowhere to write, and that counts as success.
    if (file_.empty()) return true;
    std::string why;
    if (writeFileAtomically(file_, doc_.dump(1), &why)) return true;
    Log::error("Device store could not be saved: " + why);
    return false;
}

DeviceStore& DeviceStore::shared() {
    static DeviceStore s;
    return s;
}

}  // namespace lapida
