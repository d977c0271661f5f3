#pragma once
// Every sound of the game, synthesised by code and keyed by a stable name. The audio layer
// bakes them at start-up; nothing here touches an audio device or a file.
// All clips are 44100 Hz 16-bit, peaks at or below -1.5 dBFS, no DC offset. One-shots start and
// end at silence; loops (`loops` = true) run from their last sample into their first without a
// click, so they can be played with an endless loop count.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/audio/PcmClip.h"

namespace lapida::synth {

struct SoundInfo {
    const char* name;
    PcmClip (*make)();
    bool loops;
    const char* use;  ///< what plays it, for whoever wires the scenes
};

class SoundLibrary {
  public:
    /// Every sound, in a fixed order. Names are unique.
    static const std::vector<SoundInfo>& names();
    /// The entry for `name`, or nullptr.
    static const SoundInfo* find(std::string_view name);
    /// Synthesises one clip; an empty clip for an unknown name.
    static PcmClip make(std::string_view name);
    /// Synthesises every clip, in `names()` order.
    static std::vector<std::pair<std::string, PcmClip>> bakeAll();
};

}  // namespace lapida::synth
