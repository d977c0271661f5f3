/*
 * Turns play, pause and stop requests into state changes. Once a system has taken the source on,
 * the changes go through it so that the device voice follows; without one, the fields are changed
 * here directly.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"

namespace lapida {

AudioSource::~AudioSource() {
    // The system holds a raw pointer to this source, so it has to drop it before the memory goes.
    if (system_) system_->forget(*this);
}

float AudioSource::gain() const {
    if (mute) return 0;
    return std::clamp(volume, 0.0f, 1.0f) * std::clamp(playScale_, 0.0f, 1.0f);
}

void AudioSource::play() {
    playScaled(1);
}

void AudioSource::playScaled(float volumeScale) {
    if (!isActiveAndEnabled()) return;
    // Set ahead of startSource() and syncSource(), which both work out the gain from it.
    playScale_ = volumeScale;
    AudioSystem* sys = system_ ? system_ : AudioSystem::current();
    if (state_ == AudioState::Paused && playingClip_ == clip) {
        unPause();
        if (sys) sys->syncSource(*this);  // the new scale
        return;
    }
    if (clip.empty()) {
        stop();
        return;
    }
    if (!sys) {
        // No audio system: the state machine still works, but no time passes.
        state_ = AudioState::Playing;
        position_ = 0;
        playingClip_ = clip;
        return;
    }
    // A failed start leaves an earlier playback untouched, so end it here.
    if (!sys->startSource(*this, 0)) stop();
}

void AudioSource::stop() {
    if (system_) {
        system_->stopSource(*this, false);
        return;
    }
    state_ = AudioState::Stopped;
    position_ = 0;
    playingClip_.clear();
}

void AudioSource::pause() {
    if (state_ != AudioState::Playing) return;
    if (system_)
        system_->pauseSource(*this);
    else
        state_ = AudioState::Paused;
}

void AudioSource::unPause() {
    if (state_ != AudioState::Paused) return;
    if (system_)
        system_->resumeSource(*this);
    else
        state_ = AudioState::Playing;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

}  // namespace lapida
