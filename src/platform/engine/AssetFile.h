#pragma once
// Reading the game's packed files (maps, ad units, packed language file and tuning table)
// through SDL's file abstraction, so the same call reads a folder on the desktop, the page's
// packed files in the browser and an APK's assets on a phone.
#include <filesystem>
#include <optional>
#include <string>

namespace lapida {

/// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readAssetFile(const std::filesystem::path& file);

}  // namespace lapida
