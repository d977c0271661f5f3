#pragma once
// The sound device through SDL2_mixer. Each playing or paused source holds one mixer channel
// (more channels are allocated as needed); its volume is the channel's volume. Clips are
// converted once, on first play, to the device's format and kept as mixer chunks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace lapida {

class MixerAudioBackend final : public AudioBackend {
  public:
    /// Opens the default sound device; null with `error` set when none opens. One at a time.
    static std::unique_ptr<MixerAudioBackend> open(std::string& error);
    ~MixerAudioBackend() override;

    const char* name() const override { return "sdl2_mixer"; }
    int start(const std::string& clipName, const AudioClip& clip, double offset, bool loop,
              float gain) override;
    void pause(int voice) override;
    void resume(int voice) override;
    void setGain(int voice, float gain) override;
    void stop(int voice) override;
    void finished(int voice) override;
    void prepare(const std::string& clipName, const AudioClip& clip) override;
    void forgetClip(const std::string& clipName) override;
    void update() override;

    /// Mixer channels now allocated / held by a voice (or still finishing).
    int channelCount() const { return static_cast<int>(channels_.size()); }
    int busyChannels() const;

  private:
    struct Chunk;
    struct Channel;
    MixerAudioBackend(int frequency, int channels, unsigned short format);
    Chunk* chunkFor(const std::string& clipName, const AudioClip& clip);
    int freeChannel();
    void release(int ch);

    int frequency_;
    int deviceChannels_;
    unsigned short format_;
    int frameBytes_;
    std::map<std::string, std::unique_ptr<Chunk>, std::less<>> chunks_;
    std::vector<std::unique_ptr<Channel>> channels_;
};

}  // namespace lapida
