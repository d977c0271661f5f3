#pragma once
// The local key-value settings store: float, int and text values in one JSON file in the data
// folder, rewritten atomically on every change so a crash never leaves it torn. A file that
// cannot be read is logged, kept aside as "<file>.corrupt" and treated as empty.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace lapida {

class Settings {
public:
    /// An in-memory store (nothing written) until open() is called.
    Settings() = default;
    explicit Settings(std::filesystem::path file) { open(std::move(file)); }

    /// Loads `file` (missing means empty) and writes every later change to it.
    void open(std::filesystem::path file);
    const std::filesystem::path& file() const { return file_; }

    float getFloat(std::string_view key, float fallback = 0) const;
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    void setFloat(std::string_view key, float v);
    void setInt(std::string_view key, int v);
    void setString(std::string_view key, std::string_view v);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    /// The store the game uses (the app opens it in the data folder).
    static Settings& shared();

private:
    using Value = std::variant<float, int, std::string>;
    void save() const;
    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace lapida
