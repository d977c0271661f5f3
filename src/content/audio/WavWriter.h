#pragma once
// RIFF/WAVE (PCM 16-bit) encoding of a clip, to inspect sounds or hand them to a loader that
// reads WAV from memory.

#include <cstdint>
#include <string>
#include <vector>

#include "content/audio/PcmClip.h"

namespace lapida::synth {

/// The clip as a complete little-endian WAV file; empty for an empty clip.
std::vector<uint8_t> encodeWav(const PcmClip& clip);
/// Writes encodeWav(clip) to `path`; false if it cannot.
bool writeWav(const std::string& path, const PcmClip& clip);

}  // namespace lapida::synth
