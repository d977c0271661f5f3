/*
 * Plays voices on SDL2_mixer channels; a voice handle is the channel's number and also its index
 * in channels_. start() converts the clip once into the device's format, keeps it in chunks_ by
 * name, and claims a channel. That channel is freed by stop() at once, or by finished() and later
 * update() when the tail has played. The mixer reads the sample memory from its own thread, so a
 * buffer may be freed only after its channel has halted or run out.
 */
#include "platform/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/Log.h"

namespace lapida {
namespace {
// The mixer's device is global to the process, so one back end at a time may own it.
bool gOpen = false;
constexpr int kFirstChannels = 16;

// Maps 0..1 onto the mixer's whole-number scale, where MIX_MAX_VOLUME is 128: 0.5 gives 64. Values
// outside the range are clamped first.
int toMixVolume(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

// A clip in the device's format. The chunk points into `pcm`; we own both (allocated = 0).
struct MixerAudioBackend::Chunk {
    std::vector<Uint8> pcm;
    Mix_Chunk chunk{};
};

// Held behind a pointer in channels_, so that growing the vector doesn't move `view` while the
// mixer is playing from it.
struct MixerAudioBackend::Channel {
    bool held = false;      // a source's voice
    bool draining = false;  // its clip ran out; free once the mixer has played the rest
    std::string clipName;
    // Playback that doesn't start at 0: a view into the clip, or for a loop a rotated copy.
    Mix_Chunk view{};
    std::vector<Uint8> rotated;
};

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(std::string& error) {
    if (gOpen) {
        error = "the sound device is already open";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        // Undoes the successful SDL_InitSubSystem above; on this path no back end exists whose
        // destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The device may have opened with other values than those asked for, and the conversion has to
    // aim at the real ones.
    Mix_QuerySpec(&freq, &format, &channels);
    gOpen = true;
    auto b = std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(freq, channels, format));
    Log::info(
        "Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
        " at " + std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels");
    return b;
}

// frameBytes_ is the size of one sample for all channels together: 16-bit stereo gives 16 / 8 * 2
// = 4. Cuts into a clip must be multiples of it.
MixerAudioBackend::MixerAudioBackend(int frequency, int channels, unsigned short format)
    : frequency_(frequency),
      deviceChannels_(channels),
      format_(format),
      frameBytes_(static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels) {
    Mix_AllocateChannels(kFirstChannels);
    for (int i = 0; i < kFirstChannels; ++i) channels_.push_back(std::make_unique<Channel>());
}

MixerAudioBackend::~MixerAudioBackend() {
    // Halt before the chunks go: the mixer thread reads them.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    channels_.clear();
    chunks_.clear();
    gOpen = false;
}

MixerAudioBackend::Chunk* MixerAudioBackend::chunkFor(const std::string& clipName,
                                                      const AudioClip& clip) {
    if (auto it = chunks_.find(clipName); it != chunks_.end()) return it->second.get();
    auto c = std::make_unique<Chunk>();
    const std::size_t srcBytes = clip.samples.size() * sizeof(std::int16_t);
    SDL_AudioCVT cvt;
    int need =
        SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate,
                          format_, static_cast<Uint8>(deviceChannels_), frequency_);
    std::size_t bytes = 0;
    if (need >= 0) {
        // SDL converts in place, so the buffer needs room for the largest intermediate stage,
        // len_mult times the source. A `need` of 0 means the formats already match and the plain
        // copy is enough.
        c->pcm.resize(srcBytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        if (srcBytes) std::memcpy(c->pcm.data(), clip.samples.data(), srcBytes);
        bytes = srcBytes;
        if (need == 1) {
            cvt.buf = c->pcm.data();
            cvt.len = static_cast<int>(srcBytes);
            need = SDL_ConvertAudio(&cvt) == 0 ? 1 : -1;
            bytes = need < 0 ? 0 : static_cast<std::size_t>(cvt.len_cvt);
        }
    }
    // A clip that can't be converted stays cached empty: reported once, then silent.
    if (need < 0)
        Log::warning("Audio: clip '" + clipName +
                     "' can't be converted for the device: " + SDL_GetError());
    // Drops a partial frame at the end: with 4-byte frames, 1002 bytes become 1000. start() relies
    // on this when it divides the length into frames.
    bytes -= bytes % static_cast<std::size_t>(frameBytes_);
    c->pcm.resize(bytes);
    c->chunk.allocated = 0;
    c->chunk.abuf = c->pcm.data();
    c->chunk.alen = static_cast<Uint32>(bytes);
    c->chunk.volume = MIX_MAX_VOLUME;
    return chunks_.emplace(clipName, std::move(c)).first->second.get();
}

int MixerAudioBackend::freeChannel() {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& ch = *channels_[i];
        // The flags count as well as the mixer's answer: a held channel whose sound has already
        // run out still belongs to a source that may use its handle.
        if (!ch.held && !ch.draining && !Mix_Playing(static_cast<int>(i)))
            return static_cast<int>(i);
    }
    const int before = static_cast<int>(channels_.size());
    // Doubles the pool, for example from 16 to 32, and hands out the first new channel, number 16.
    // If the mixer adds none, the result is -1.
    const int after = Mix_AllocateChannels(before * 2);
    for (int i = before; i < after; ++i) channels_.push_back(std::make_unique<Channel>());
    return after > before ? before : -1;
}

int MixerAudioBackend::start(const std::string& clipName, const AudioClip& clip, double offset,
                             bool loop, float gain) {
    Chunk* c = chunkFor(clipName, clip);
    if (c->chunk.alen == 0) return -1;
    const int id = freeChannel();
    if (id < 0) {
        Log::warning("Audio: no free mixer channel for '" + clipName + "'");
        return -1;
    }
    Channel& ch = *channels_[static_cast<std::size_t>(id)];
    ch.held = true;
    ch.draining = false;
    ch.clipName = clipName;
    ch.rotated.clear();

    Mix_Chunk* play = &c->chunk;
    const Uint32 frameBytes = static_cast<Uint32>(frameBytes_);
    const Uint32 frames = c->chunk.alen / frameBytes;
    // Capped at the last frame so that at least one is left to play; the empty clip was turned
    // away above, so frames - 1 can't wrap. An offset of 0.5 s at 44100 Hz gives frame 22050,
    // which is byte 88200 with 4-byte frames.
    const Uint32 at =
        std::min<Uint32>(frames - 1, static_cast<Uint32>(std::max(0.0, offset) * frequency_));
    if (at > 0) {
        const Uint32 cut = at * frameBytes;
        ch.view.allocated = 0;
        ch.view.volume = MIX_MAX_VOLUME;
        if (loop) {
            // Looping from the middle: the clip rotated so that its loop starts at the offset.
            ch.rotated.assign(c->pcm.begin() + cut, c->pcm.end());
            // Frames A B C D cut at 2 become C D A B: the same length, and D is still followed by
            // A, so the loop sounds unbroken.
            ch.rotated.insert(ch.rotated.end(), c->pcm.begin(), c->pcm.begin() + cut);
            ch.view.abuf = ch.rotated.data();
            ch.view.alen = static_cast<Uint32>(ch.rotated.size());
        } else {
            ch.view.abuf = c->chunk.abuf + cut;
            ch.view.alen = c->chunk.alen - cut;
        }
        play = &ch.view;
    }
    // Set before playing, so that the sound doesn't begin at the volume left by the channel's last
    // user.
    Mix_Volume(id, toMixVolume(gain));
    if (Mix_PlayChannel(id, play, loop ? -1 : 0) < 0) {
        Log::warning("Audio: '" + clipName + "' couldn't be played: " + Mix_GetError());
        // Gives the channel back; the caller gets no handle with which to stop it.
        ch.held = false;
        return -1;
    }
    return id;
}

void MixerAudioBackend::pause(int voice) {
    if (voice >= 0 && voice < channelCount()) Mix_Pause(voice);
}

void MixerAudioBackend::resume(int voice) {
    if (voice >= 0 && voice < channelCount()) Mix_Resume(voice);
}

void MixerAudioBackend::setGain(int voice, float gain) {
    if (voice >= 0 && voice < channelCount()) Mix_Volume(voice, toMixVolume(gain));
}

// Call this only once the channel is silent, because it frees the rotated copy the mixer may have
// been reading.
void MixerAudioBackend::release(int id) {
    Channel& ch = *channels_[static_cast<std::size_t>(id)];
    ch.held = false;
    ch.draining = false;
    ch.clipName.clear();
    ch.view = Mix_Chunk{};
    ch.rotated.clear();
    ch.rotated.shrink_to_fit();
}

void MixerAudioBackend::stop(int voice) {
    if (voice < 0 || voice >= channelCount()) return;
    Mix_HaltChannel(voice);  // synchronous: the mixer is done with the chunk afterwards
    release(voice);
}

void MixerAudioBackend::finished(int voice) {
    if (voice < 0 || voice >= channelCount()) return;
    Channel& ch = *channels_[static_cast<std::size_t>(voice)];
    ch.held = false;
    // The source has let go of the voice, but the mark keeps freeChannel() from reusing it before
    // update() sees that the mixer is done.
    ch.draining = true;
    if (!Mix_Playing(voice)) release(voice);
}

void MixerAudioBackend::prepare(const std::string& clipName, const AudioClip& clip) {
    chunkFor(clipName, clip);
}

void MixerAudioBackend::forgetClip(const std::string& clipName) {
    // Draining channels have no source left to stop them, yet they still read the clip's samples.
    // They must be halted before the chunk is erased.
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i]->draining && channels_[i]->clipName == clipName) stop(static_cast<int>(i));
    chunks_.erase(clipName);
}

void MixerAudioBackend::update() {
    // Held channels are left alone even when silent; their sources end them through stop() or
    // finished().
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i]->draining && !Mix_Playing(static_cast<int>(i)))
            release(static_cast<int>(i));
}

// Draining channels count as busy too, so the number can exceed that of the sources playing or
// paused.
int MixerAudioBackend::busyChannels() const {
    int n = 0;
    for (auto& c : channels_) n += (c->held || c->draining) ? 1 : 0;
    return n;
}

}  // namespace lapida
