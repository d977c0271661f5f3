#pragma once
// What sounds the sources: a sound device or nothing at all. The back end only mirrors what the
// sources decide; state and positions live in AudioSource and AudioSystem, so every back end
// shows exactly the same state. A voice is one playing or paused source; its handle is the
// back end's own (-1: the back end gave it no voice, the source goes on silently).
#include <string>

#include "platform/audio/AudioClip.h"

namespace lapida {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    /// Starts sounding `clip` from `offset` seconds at `gain` (0..1); the voice handle or -1.
    virtual int start(const std::string& clipName, const AudioClip& clip, double offset, bool loop,
                      float gain) = 0;
    virtual void pause(int voice) = 0;
    virtual void resume(int voice) = 0;
    virtual void setGain(int voice, float gain) = 0;
    /// Ends a voice at once.
    virtual void stop(int voice) = 0;
    /// The voice's clip has run out: let what is still buffered finish, then free the voice.
    virtual void finished(int voice) { stop(voice); }
    /// Readies a clip for playing (e.g. converts it for the device) ahead of its first start.
    virtual void prepare(const std::string& /*clipName*/, const AudioClip& /*clip*/) {}
    /// The clip of that name is about to change: drop whatever was made from it. No voice of
    /// it is sounding any more.
    virtual void forgetClip(const std::string& /*clipName*/) {}
    /// Once a frame, after every source's changes of the frame.
    virtual void update() {}
};

/// No device: sounds nothing, keeps nothing. Used headless and when no device opens.
class NullAudioBackend final : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
    int start(const std::string&, const AudioClip&, double, bool, float) override { return -1; }
    void pause(int) override {}
    void resume(int) override {}
    void setGain(int, float) override {}
    void stop(int) override {}
};

}  // namespace lapida
