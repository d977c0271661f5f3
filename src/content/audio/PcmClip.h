#pragma once
// A baked sound: 16-bit PCM at 44100 Hz, no engine types, so the audio layer can load it as it
// likes (for SDL_mixer: encodeWav() and Mix_LoadWAV_RW, or Mix_QuickLoad_RAW on a device
// opened at 44100 Hz, AUDIO_S16SYS, with the same channel count).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lapida::synth {

inline constexpr int kSampleRate = 44100;

struct PcmClip {
    int sampleRate = kSampleRate;
    int channels = 1;              ///< 1 = mono, 2 = stereo
    std::vector<int16_t> samples;  ///< interleaved (L, R, L, R, ... for stereo), native endian
    bool loops = false;            ///< written so its end runs into its start without a click

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double seconds() const { return static_cast<double>(frames()) / sampleRate; }
    bool empty() const { return samples.empty(); }
};

}  // namespace lapida::synth
