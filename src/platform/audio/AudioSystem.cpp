/*
 * Keeps the list of playing and paused sources and moves their positions by the engine's clock,
 * not by asking the device. A source enters the list in startSource() and leaves it through
 * forget(), which stopSource() also uses. Each frame, frameStart() advances positions and ends
 * clips that ran out, then frameEnd() sends gain and loop changes to the back end. The list holds
 * raw pointers, and a source's system_ is set exactly while it is listed.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/log/Log.h"

namespace lapida {
namespace {
AudioSystem* gCurrent = nullptr;
}

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine),
      backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()) {
    // Room for more sources sounding at once than a scene has, so starting one in play takes
    // nothing from the heap.
    voices_.reserve(kRoomVoices);
    walk_.reserve(kRoomVoices);
    // Remembered so that the destructor can make the earlier system current again.
    previous_ = gCurrent;
    gCurrent = this;
    engine_.addSystem(this);
}

AudioSystem::~AudioSystem() {
    engine_.removeSystem(this);
    // The sources outlive us when the engine goes last: they keep their state, silently.
    for (AudioSource* s : voices_) {
        if (s->voice_ >= 0) backend_->stop(s->voice_);
        s->voice_ = -1;
        s->system_ = nullptr;
    }
    voices_.clear();
    backend_.reset();
    if (gCurrent == this) gCurrent = previous_;
}

AudioSystem* AudioSystem::current() {
    return gCurrent;
}

std::unique_ptr<AudioBackend> AudioSystem::openBackend(bool wantDevice) {
    if (!wantDevice) return std::make_unique<NullAudioBackend>();
    std::string error;
    if (auto mixer = MixerAudioBackend::open(error)) return mixer;
    Log::warning("Audio: no sound device could be opened (" + error +
                 "); the game runs without sound");
    return std::make_unique<NullAudioBackend>();
}

void AudioSystem::addClip(std::string name, std::shared_ptr<const AudioClip> clip) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        // Collected first, because stopSource() erases from voices_ and would upset a loop running
        // over it. The stops also have to come before forgetClip(), which expects no sounding
        // voice of the clip.
        std::vector<AudioSource*> using_;
        for (AudioSource* s : voices_)
            if (s->playingClip_ == name) using_.push_back(s);
        for (AudioSource* s : using_) stopSource(*s, false);
        backend_->forgetClip(name);
    }
    // The name gets a fresh chance: if the new clip can't be played either, it is warned about
    // again.
    std::erase(warnedClips_, name);
    clips_[std::move(name)] = std::move(clip);
}

const AudioClip* AudioSystem::findClip(std::string_view name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        if (!source_ || name.empty()) return nullptr;
        it = clips_.emplace(std::string(name), source_(name)).first;
    }
    return it->second.get();
}

void AudioSystem::preload(std::string_view name) {
    // Without a device there is nothing to ready: the clip is made when first played.
    if (dynamic_cast<NullAudioBackend*>(backend_.get())) return;
    if (const AudioClip* c = findClip(name); c && c->length() > 0)
        backend_->prepare(std::string(name), *c);
}

bool AudioSystem::startSource(AudioSource& s, double offset) {
    const AudioClip* c = findClip(s.clip);
    if (!c || c->length() <= 0) {
        if (std::find(warnedClips_.begin(), warnedClips_.end(), s.clip) == warnedClips_.end()) {
            warnedClips_.push_back(s.clip);
            Log::warning("AudioSource on \"" + s.gameObject().name() +
                         "\": no playable clip named '" + s.clip + "'");
        }
        return false;
    }
    // On a restart the old voice must end first, or its handle would be overwritten and it would
    // sound on with no owner.
    if (s.voice_ >= 0) backend_->stop(s.voice_);
    s.playingClip_ = s.clip;
    s.length_ = c->length();
    s.position_ = offset;
    s.state_ = AudioState::Playing;
    s.loopApplied_ = s.loop;
    s.gainApplied_ = s.gain();
    s.voice_ = backend_->start(s.playingClip_, *c, offset, s.loop, s.gainApplied_);
    // A restarted source is already listed; adding it twice would advance its position twice a
    // frame.
    if (!s.system_) {
        s.system_ = this;
        voices_.push_back(&s);
    }
    return true;
}

void AudioSystem::pauseSource(AudioSource& s) {
    s.state_ = AudioState::Paused;
    if (s.voice_ >= 0) backend_->pause(s.voice_);
}

void AudioSystem::resumeSource(AudioSource& s) {
    s.state_ = AudioState::Playing;
    if (s.voice_ >= 0) backend_->resume(s.voice_);
}

void AudioSystem::stopSource(AudioSource& s, bool natural) {
    if (s.voice_ >= 0) {
        if (natural)
            backend_->finished(s.voice_);
        else
            backend_->stop(s.voice_);
    }
    // Cleared before forget(), which stops any voice it still finds. After a natural end that
    // would cut off the buffered tail that finished() lets play out.
    s.voice_ = -1;
    s.state_ = AudioState::Stopped;
    s.position_ = 0;
    s.playScale_ = 1;
    s.playingClip_.clear();
    s.length_ = 0;
    forget(s);
}

void AudioSystem::forget(AudioSource& s) {
    if (s.system_ != this) return;
    // A source destroyed while sounding (no onDisable first, as at shutdown) frees its voice.
    if (s.voice_ >= 0) backend_->stop(s.voice_);
    s.voice_ = -1;
    s.system_ = nullptr;
    std::erase(voices_, &s);
}

void AudioSystem::syncSource(AudioSource& s) {
    if (s.state_ == AudioState::Stopped) return;
    if (s.loop != s.loopApplied_) {
        // The device can't change the loop of a running voice: restart it where it is.
        s.loopApplied_ = s.loop;
        // Looked up by playingClip_, not clip: the name in `clip` may have been changed since this
        // playback began.
        const AudioClip* c = findClip(s.playingClip_);
        if (s.voice_ >= 0) backend_->stop(s.voice_);
        s.gainApplied_ = s.gain();
        s.voice_ =
            c ? backend_->start(s.playingClip_, *c, s.position_, s.loop, s.gainApplied_) : -1;
        // start() begins sounding at once, so a paused source has to be paused again on its new
        // voice.
        if (s.voice_ >= 0 && s.state_ == AudioState::Paused) backend_->pause(s.voice_);
        return;
    }
    float g = s.gain();
    // The back end is called only when the gain differs from the last one sent, so a steady source
    // costs no device call.
    if (g != s.gainApplied_) {
        s.gainApplied_ = g;
        if (s.voice_ >= 0) backend_->setGain(s.voice_, g);
    }
}

void AudioSystem::frameStart() {
    const double dt = engine_.unscaledDeltaTime();
    // Ending a one-shot removes it from the list: walk a copy (kept between frames, so no
    // allocation once it has grown to the most voices at once).
    walk_.assign(voices_.begin(), voices_.end());
    for (AudioSource* s : walk_) {
        if (s->system_ != this || s->state_ != AudioState::Playing) continue;
        s->position_ += dt;
        if (s->position_ < s->length_) continue;
        if (s->loop) {
            // Keeps the overshoot, so loops don't drift: in a 2 s clip, 2.05 becomes 0.05. It also
            // copes with a frame longer than the clip.
            s->position_ = std::fmod(s->position_, s->length_);
        } else {
            stopSource(*s, true);
        }
    }
    walk_.clear();
}

void AudioSystem::frameEnd() {
    walk_.assign(voices_.begin(), voices_.end());
    for (AudioSource* s : walk_)
        if (s->system_ == this) syncSource(*s);
    walk_.clear();
    // Runs even with no source listed, since voices still draining after their clip ended are
    // freed there.
    backend_->update();
}

}  // namespace lapida
