#pragma once
// Sound data as the audio system plays it: signed 16-bit samples, interleaved when stereo.
// Clips are made by our own code (nothing is decoded from files) and shared, never copied.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lapida {

struct AudioClip {
    std::vector<std::int16_t> samples;  ///< interleaved L R L R ... when channels == 2
    int channels = 1;                   ///< 1 (mono) or 2 (stereo)
    int sampleRate = 44100;

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    /// Length in seconds.
    double length() const {
        return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0;
    }
};

}  // namespace lapida
