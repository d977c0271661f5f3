/*
 * Builds a complete WAV image in memory by appending header fields and samples in file order,
 * which writeWav then dumps to disk, taking an empty result as failure.
 */
#include "content/audio/WavWriter.h"

#include <fstream>

namespace lapida::synth {

namespace {
void put16(std::vector<uint8_t>& o, uint16_t v) {
    // Low byte first whatever the host's byte order, so 0x1234 is stored as 34 12.
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, static_cast<uint16_t>(v));
    put16(o, static_cast<uint16_t>(v >> 16));
}
void tag(std::vector<uint8_t>& o, const char* t) {
    o.insert(o.end(), t, t + 4);
}
}  // namespace

std::vector<uint8_t> encodeWav(const PcmClip& clip) {
    if (clip.empty() || clip.channels < 1) return {};
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> o;
    o.reserve(44 + dataBytes);
    tag(o, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 gives 36.
    put32(o, 36 + dataBytes);
    tag(o, "WAVE");
    tag(o, "fmt ");
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, static_cast<uint16_t>(clip.channels));
    put32(o, static_cast<uint32_t>(clip.sampleRate));
    put32(o, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    // Bytes per frame across the channels, 4 for stereo.
    put16(o, static_cast<uint16_t>(clip.channels * 2));
    put16(o, 16);
    tag(o, "data");
    put32(o, dataBytes);
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
    for (int16_t s : clip.samples) put16(o, static_cast<uint16_t>(s));
    return o;
}

bool writeWav(const std::string& path, const PcmClip& clip) {
    const std::vector<uint8_t> bytes = encodeWav(clip);
    if (bytes.empty()) return false;
    // Binary mode prevents newline translation from altering sample bytes.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace lapida::synth
