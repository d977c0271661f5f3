// The language file's scan on any text: both sections, never out of bounds.
#include <cstddef>
#include <cstdint>

#include "localization/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* code : {"es", "en"}) {
        for (const auto& [key, value] : lapida::scanLanguageSection(text, code)) {
            // Entries are cut from between quotes: none can hold one.
            if (key.find('"') != std::string::npos || value.find('"') != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
