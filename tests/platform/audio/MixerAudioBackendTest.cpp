#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace lapida {
namespace {

// The device path on SDL's dummy driver (no sound card needed): the same state as the null back
// end, and the mixer channels follow the sources.
TEST(MixerAudioBackendTest, ChannelsFollowSourcesAndClipsInOtherFormatsPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::setConsoleEnabled(false);
    Log::resetCounts();
    std::string error;
    auto backend = MixerAudioBackend::open(error);
    if (!backend) GTEST_SKIP() << "no dummy audio device: " << error;
    MixerAudioBackend* mixer = backend.get();

    Engine engine{1};
    AudioSystem audio{engine, std::move(backend)};
    EXPECT_STREQ(audio.backendName(), "sdl2_mixer");
    auto mono = std::make_shared<AudioClip>();
    mono->sampleRate = 22050;  // converted to the device's rate and channels
    for (int i = 0; i < 22050; ++i)
        mono->samples.push_back(static_cast<std::int16_t>((i % 100) * 100));
    auto blip = std::make_shared<AudioClip>();
    blip->channels = 2;
    blip->samples.assign(2 * 441, 1000);  // 10 ms
    audio.addClip("tono", mono);
    audio.addClip("blip", blip);

    std::vector<AudioSource*> sources;
    for (int i = 0; i < 20; ++i) {  // more than the first channel allocation
        auto& s = engine.createObject("F" + std::to_string(i)).addComponent<AudioSource>();
        s.clip = "tono";
        s.loop = true;
        s.play();
        sources.push_back(&s);
    }
    EXPECT_EQ(mixer->busyChannels(), 20);
    EXPECT_GE(mixer->channelCount(), 20);

    engine.runFrame(0.25f);
    sources[0]->pause();
    sources[1]->mute = true;
    sources[2]->loop = false;  // restarts the voice from where it is
    sources[3]->playScaled(0.5f);
    engine.runFrame(0.25f);
    EXPECT_NEAR(sources[0]->time(), 0.25f, 1e-3f);
    EXPECT_NEAR(sources[1]->time(), 0.5f, 1e-3f);
    EXPECT_TRUE(sources[1]->isPlaying());
    sources[2]->loop = true;  // and back: looping from the middle
    engine.runFrame(0.25f);
    sources[0]->play();
    EXPECT_TRUE(sources[0]->isPlaying());
    EXPECT_NEAR(sources[0]->time(), 0.25f, 1e-3f);

    for (int i = 4; i < 20; ++i) engine.destroy(&sources[i]->gameObject());
    engine.runFrame(0.01f);
    EXPECT_EQ(mixer->busyChannels(), 4);

    // A one-shot that runs out lets the mixer finish, then frees its channel.
    auto& shot = engine.createObject("Disparo").addComponent<AudioSource>();
    shot.clip = "blip";
    shot.play();
    engine.runFrame(0.02f);
    EXPECT_FALSE(shot.isPlaying());
    for (int i = 0; i < 200 && mixer->busyChannels() > 4; ++i) {
        SDL_Delay(10);
        engine.runFrame(0.01f);
    }
    EXPECT_EQ(mixer->busyChannels(), 4);

    for (int i = 0; i < 4; ++i) sources[i]->stop();
    EXPECT_EQ(mixer->busyChannels(), 0);
    std::string again;
    EXPECT_EQ(MixerAudioBackend::open(again), nullptr) << "one device at a time";
    Log::setConsoleEnabled(true);
    EXPECT_EQ(Log::errorCount(), 0);
}

}  // namespace
}  // namespace lapida
