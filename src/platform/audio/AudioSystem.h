#pragma once
// The audio system: knows the clips by name, keeps every playing or paused source moving on
// real time, and hands what they decide to a back end (a sound device through SDL2_mixer, or the
// null back end headless). Both back ends keep exactly the same source state; only what is heard
// differs. Find every source of the scene with Engine::findObjectsOfType<AudioSource>().
//
// Per frame: frameStart advances each playing source by the frame's unscaled time (ending
// one-shots, wrapping loops); frameEnd passes the frame's volume, mute and loop changes on.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"

namespace lapida {

class AudioSource;

class AudioSystem : public EngineSystem {
  public:
    /// Registers with `engine` (which must outlive it); `backend` null means the null back end.
    explicit AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The live audio system, or null.
    static AudioSystem* current();

    /// The SDL2_mixer back end when `wantDevice` and a device opens; otherwise the null back end
    /// (with a warning when a device was wanted but none opened).
    static std::unique_ptr<AudioBackend> openBackend(bool wantDevice);

    /// Makes a clip playable under `name`. Replacing a clip stops the sources playing it.
    void addClip(std::string name, std::shared_ptr<const AudioClip> clip);
    /// Makes clips on demand: asked once for each name that addClip didn't give, the first time
    /// it is needed; its answer (null: no such clip) is kept.
    using ClipSource = std::function<std::shared_ptr<const AudioClip>(std::string_view name)>;
    void setClipSource(ClipSource source) { source_ = std::move(source); }
    /// The clip of that name (asking the clip source the first time), or null.
    const AudioClip* findClip(std::string_view name);
    /// Makes the clip and readies it for the device now, so its first play costs nothing.
    void preload(std::string_view name);
    const char* backendName() const { return backend_->name(); }
    /// Sources now playing or paused, in the order they started.
    const std::vector<AudioSource*>& activeSources() const { return voices_; }

    void frameStart() override;
    void frameEnd() override;

  private:
    friend class AudioSource;
    /// Starts (or restarts) `s` from `offset`; false when its clip can't be played.
    bool startSource(AudioSource& s, double offset);
    void pauseSource(AudioSource& s);
    void resumeSource(AudioSource& s);
    /// Stops `s` and forgets it; `natural`: its clip ran out.
    void stopSource(AudioSource& s, bool natural);
    void forget(AudioSource& s);
    void syncSource(AudioSource& s);

    static constexpr std::size_t kRoomVoices = 64;
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
    ClipSource source_;
    std::vector<std::string> warnedClips_;
    std::vector<AudioSource*> voices_;
    std::vector<AudioSource*> walk_;  // frameStart/frameEnd's copy of voices_, reused
    AudioSystem* previous_ = nullptr;
};

}  // namespace lapida
