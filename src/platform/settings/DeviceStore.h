#pragma once
// What the device keeps of the game between launches and across crashes: the profile with its
// not-yet-sent mark, pending records, and whatever else must survive until the backend has it.
// One JSON document of named sections in one file in the data folder, rewritten atomically on
// every commit(). A file that cannot be read is set aside as "<file>.corrupt" and the store
// starts empty, with a warning.
//
//   auto& s = DeviceStore::shared().section("profile");
//   s["monedas"] = 120; s["pending"] = true;
//   DeviceStore::shared().commit();
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lapida {

class DeviceStore {
public:
    /// In memory only until open() is called.
    DeviceStore() = default;
    explicit DeviceStore(std::filesystem::path file) { open(std::move(file)); }

    /// Loads `file` (missing means empty); later commits write to it.
    void open(std::filesystem::path file);
    const std::filesystem::path& file() const { return file_; }

    /// The section of that name, made empty (an object) when absent.
    nlohmann::json& section(std::string_view name);
    /// The section of that name, or null when absent.
    const nlohmann::json* find(std::string_view name) const;
    void erase(std::string_view name);

    /// Writes the whole document now; false (and an error logged) when it could not.
    bool commit();

    /// The game's store (the app opens it in the data folder as "device.json").
    static DeviceStore& shared();

private:
    std::filesystem::path file_;
    nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace lapida
