/*
 * Reads a packed file whole through SDL, in blocks of 16 KB until a read returns nothing.
 */
#include "platform/engine/AssetFile.h"

#include <SDL_rwops.h>

namespace lapida {

std::optional<std::string> readAssetFile(const std::filesystem::path& file) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return std::nullopt;
    std::string out;
    Sint64 size = SDL_RWsize(rw);
    if (size > 0) out.reserve(static_cast<std::size_t>(size));
    char buf[16384];
    for (;;) {
        std::size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
        if (n == 0) break;
        out.append(buf, n);
    }
    SDL_RWclose(rw);
    // A known size must match what arrived, so a short read gives nothing rather than a truncated
    // file; a size of 0 or below skips the check.
    if (size > 0 && out.size() != static_cast<std::size_t>(size)) return std::nullopt;
    return out;
}

}  // namespace lapida
