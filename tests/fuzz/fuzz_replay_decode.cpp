// Replay files as the backend reads them from clients (records, bug reports). The input is taken
// either as a whole file or as the unpacked body of one, so that the frame decoder is reached
// past the compression. A replay that decodes must encode and decode back to the same frames.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "replay/Replay.h"

namespace {

std::string wrapped(const std::uint8_t* data, std::size_t size) {
    std::string file = "LPRP";
    for (std::uint64_t v = size;; v >>= 7) {
        file.push_back(static_cast<char>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0)));
        if (v < 0x80) break;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, data,
                  static_cast<uLong>(size), 1) != Z_OK)
        return {};
    packed.resize(packedSize);
    return file + packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes = data[0] & 1
                            ? wrapped(data + 1, size - 1)
                            : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    auto replay = lapida::Replay::decode(bytes, error, 20000);
    if (!replay) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    auto again = lapida::Replay::decode(replay->encode(), error, 20000);
    if (!again || again->frames.size() != replay->frames.size()) __builtin_trap();
    for (std::size_t i = 0; i < replay->frames.size(); ++i) {
        auto a = replay->frames[i], b = again->frames[i];
        if (std::memcmp(&a.dt, &b.dt, sizeof a.dt) != 0) __builtin_trap();
        a.dt = b.dt = 0;
        if (!(a == b)) __builtin_trap();
    }
    return 0;
}
