#pragma once
// A sound on a scene object: one named clip, its volume and flags, and a small state machine.
//
//   state     what it means                        play()            pause()   unPause()  stop()
//   Stopped   silent, position 0                   Playing from 0    -         -          -
//   Playing   sounding, position advancing         Playing from 0    Paused    -          Stopped
//   Paused    silent, position held                Playing, same pos -         Playing    Stopped
//
//   - play() on a paused source continues where it was paused (the same as unPause()); play() on
//     a playing source restarts it from 0. If `clip` changed since the pause, play() starts the
//     new clip from 0.
//   - stop() rewinds: the position goes back to 0.
//   - A clip that runs out without `loop` ends by itself: Stopped, position 0. With `loop` the
//     position wraps around and the source keeps playing.
//   - `mute` silences without touching the state: a muted source is still playing (isPlaying()
//     true) and its position keeps advancing.
//   - Audio runs on real time: positions advance by the frame's unscaled time, so a time scale of
//     0 (a frozen world) does not hold sounds back; sources are paused explicitly for that.
//   - Deactivating the object, disabling the component or destroying it stops the source
//     (Stopped, position 0). play() on an inactive or disabled source does nothing.
//   - With `playOnAwake` the source plays each time it becomes active and enabled.
//   - play() with an empty or unknown `clip` leaves the source stopped (an unknown name is logged
//     once as a warning). Without an AudioSystem the state machine works but no time passes.
//   - `volume` (clamped to 0..1), `mute` and `loop` are read every frame, so changing them while
//     playing takes effect from the next frame on.
#include <string>

#include "platform/engine/Component.h"

namespace lapida {

class AudioSystem;

enum class AudioState { Stopped, Playing, Paused };

class AudioSource : public Component {
  public:
    std::string clip;  ///< name of a clip known to the AudioSystem
    float volume = 1;  ///< 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    AudioSource() = default;
    ~AudioSource() override;

    /// Plays from 0, or continues when paused (see the table above).
    void play();
    /// play(), with this playback alone sounding at `volumeScale` × volume (0..1) until the next
    /// play() or stop(). For a quieter variant of a sound without touching `volume`.
    void playScaled(float volumeScale);
    /// Stopped and rewound to 0.
    void stop();
    /// Playing -> Paused, keeping the position; otherwise nothing.
    void pause();
    /// Paused -> Playing from the held position; otherwise nothing.
    void unPause();

    bool isPlaying() const { return state_ == AudioState::Playing; }
    bool isPaused() const { return state_ == AudioState::Paused; }
    AudioState state() const { return state_; }
    /// Position in the clip, seconds (0 when stopped).
    float time() const { return static_cast<float>(position_); }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class AudioSystem;
    float gain() const;  // what the listener hears: volume × mute × the playback's scale

    AudioState state_ = AudioState::Stopped;
    double position_ = 0;
    float playScale_ = 1;
    std::string playingClip_;        // the clip of the current playback
    double length_ = 0;              // its length in seconds (0 when unknown)
    bool loopApplied_ = false;       // the loop flag the back end was last given
    float gainApplied_ = -1;         // the gain the back end was last given
    int voice_ = -1;                 // the back end's handle
    AudioSystem* system_ = nullptr;  // set while playing or paused
};

}  // namespace lapida
