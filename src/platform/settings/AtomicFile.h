#pragma once
// Whole-file writes that a crash never leaves torn: write aside, flush, rename over, flush the
// folder. Readers see the old file or the new one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lapida {

/// Replaces `file` with `text` (making its folder if needed). On failure answers false and says
/// why in `error`; the old file is untouched.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

/// The whole file, or nothing when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace lapida
