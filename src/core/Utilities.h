#pragma once
// Small text helpers shared by the results and the leaderboards.
#include <string>
#include <string_view>

namespace lapida {

struct Utilities {
    /// Whole seconds given as decimal text → "{minutes}min {seconds:00}s", the minutes not
    /// wrapped at 60 ("75" → "1min 15s", "3600" → "60min 00s"). Text that is not a 32-bit whole
    /// number, and negative counts, read as 0: a label never shows garbage.
    static std::string FromSecondsToTimeFormat(std::string_view seconds);
};

}  // namespace lapida
