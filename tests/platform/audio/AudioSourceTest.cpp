/*
 * Drives audio sources through an engine without a sound device and checks their state and
 * position after a counted number of frames. A source names its clip, the audio system looks it
 * up, and each frame of 1/60 s moves a playing source forward, so 18 frames mean 0.3 s. What
 * play() does depends on the state: it starts a stopped source, continues a paused one and
 * restarts a playing one. The later tests cover how sources follow their objects, scene loads and
 * missing clips.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace lapida {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Positions are sums of many float steps, so they are compared with a small margin.
constexpr float kTol = 1e-3f;

// The length is cut to whole frames before it is multiplied by the channels, so each channel gets
// the same number of samples.
std::shared_ptr<AudioClip> silence(double seconds, int channels = 1) {
    auto c = std::make_shared<AudioClip>();
    c->channels = channels;
    c->samples.assign(
        static_cast<std::size_t>(seconds * c->sampleRate) * static_cast<std::size_t>(channels), 0);
    return c;
}

// One engine with the null back end and two clips: a 1 s one-shot and a 0.5 s loop.
class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        audio.addClip("golpe", silence(1.0));
        // In stereo, so the 0.5 s length comes out right only if the channels are divided out of
        // the sample count.
        audio.addClip("horda", silence(0.5, 2));
    }
    void TearDown() override { Log::setConsoleEnabled(true); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
    }
    AudioSource& source(const std::string& clip, bool loop = false,
                        const std::string& name = "Fuente") {
        auto& s = engine.createObject(name).addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    // Declared before the audio system, which refers to it, so that it is destroyed last.
    Engine engine{1};
    AudioSystem audio{engine};
};

TEST_F(AudioSourceTest, PauseThenPlayOrUnPauseContinuesFromThePausedPositionOnRealTime) {
    AudioSource& s = source("golpe");
    engine.setTimeScale(0);  // a frozen world: sounds still run until paused
    s.play();
    frames(18);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3f, kTol);

    s.pause();
    frames(30);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.state(), AudioState::Paused);
    EXPECT_NEAR(s.time(), 0.3f, kTol) << "a paused source holds its position";
    s.pause();  // again: nothing
    EXPECT_NEAR(s.time(), 0.3f, kTol);

    s.play();  // what the sound controllers' resume does
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3f, kTol) << "play() on a paused source continues";
    frames(12);
    EXPECT_NEAR(s.time(), 0.5f, kTol);

    s.pause();
    frames(5);
    s.unPause();
    // The five frames spent paused don't count: 0.5 s plus these six frames gives 0.6 s.
    frames(6);
    EXPECT_NEAR(s.time(), 0.6f, kTol);

    s.play();  // on a playing source: from the start
    EXPECT_NEAR(s.time(), 0.0f, kTol);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, StopRewindsFromPlayingAndFromPaused) {
    AudioSource& s = source("golpe");
    s.play();
    frames(20);
    s.stop();
    EXPECT_EQ(s.state(), AudioState::Stopped);
    EXPECT_EQ(s.time(), 0.0f);
    frames(10);
    EXPECT_EQ(s.time(), 0.0f);

    s.play();
    frames(20);
    s.pause();
    // Stopping a paused source must also forget the held position, or the later play() would
    // continue from there.
    s.stop();
    EXPECT_EQ(s.state(), AudioState::Stopped);
    s.unPause();  // nothing to resume once stopped
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_EQ(s.time(), 0.0f) << "after a stop, play() starts over";
    EXPECT_TRUE(audio.activeSources().size() == 1);
}

TEST_F(AudioSourceTest, MuteKeepsStateAndPositionAdvancing) {
    AudioSource& a = source("horda", true, "Reloj1");
    AudioSource& b = source("golpe", false, "Reloj2");
    a.play();
    b.play();
    frames(6);
    // The mute toggle's way: every source of the scene.
    for (AudioSource* s : engine.findObjectsOfType<AudioSource>()) s->mute = true;
    frames(12);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    EXPECT_NEAR(a.time(), 0.3f, kTol);
    EXPECT_NEAR(b.time(), 0.3f, kTol);
    b.pause();
    b.mute = false;
    frames(3);
    EXPECT_EQ(b.state(), AudioState::Paused) << "unmuting doesn't resume";
    EXPECT_NEAR(b.time(), 0.3f, kTol);
}

TEST_F(AudioSourceTest, OneShotEndsByItselfAndLoopWraps) {
    AudioSource& shot = source("golpe");
    AudioSource& horde = source("horda", true);
    shot.play();
    horde.play();
    // 59 frames fall just short of the 1 s clip and 61 just past it, so rounding at exactly 60
    // can't decide the result.
    frames(59);
    EXPECT_TRUE(shot.isPlaying());
    frames(2);
    EXPECT_EQ(shot.state(), AudioState::Stopped);
    EXPECT_EQ(shot.time(), 0.0f);
    EXPECT_TRUE(horde.isPlaying());
    EXPECT_NEAR(horde.time(), 61 * kFrame - 1.0f, kTol) << "two turns of 0.5 s, then on";
    ASSERT_EQ(audio.activeSources().size(), 1u);
    EXPECT_EQ(audio.activeSources()[0], &horde);

    // Turning the loop off lets it run out at the end of the current turn.
    horde.loop = false;
    frames(1);
    // At 61 frames the loop was one frame into its third turn, so 31 more carry it past the end of
    // that turn at 1.5 s.
    frames(30);
    EXPECT_EQ(horde.state(), AudioState::Stopped);
    // And a one-shot made to loop while playing goes round.
    shot.play();
    frames(30);
    shot.loop = true;
    // 30 + 45 frames make 1.25 s, one full turn of the clip and 0.25 s of the next.
    frames(45);
    EXPECT_TRUE(shot.isPlaying());
    EXPECT_NEAR(shot.time(), 75 * kFrame - 1.0f, kTol);
}

TEST_F(AudioSourceTest, DeactivatingDisablingOrDestroyingTheObjectStopsIt) {
    AudioSource& a = source("horda", true, "A");
    AudioSource& b = source("horda", true, "B");
    AudioSource& c = source("horda", true, "C");
    for (AudioSource* s : {&a, &b, &c}) s->play();
    frames(10);
    b.pause();

    a.gameObject().setActive(false);
    b.setEnabled(false);  // a paused one stops too
    EXPECT_EQ(a.state(), AudioState::Stopped);
    EXPECT_EQ(a.time(), 0.0f);
    EXPECT_EQ(b.state(), AudioState::Stopped);
    a.play();  // on an inactive object: nothing
    EXPECT_FALSE(a.isPlaying());

    engine.destroy(&c.gameObject());
    // The destroy takes effect at the end of this frame; the reference to the third source must
    // not be used afterwards.
    frames(1);
    EXPECT_TRUE(audio.activeSources().empty());
    frames(60);  // nothing dangles once the object is gone

    // playOnAwake plays each time the object comes back.
    a.playOnAwake = true;
    a.gameObject().setActive(true);
    EXPECT_TRUE(a.isPlaying());
}

TEST_F(AudioSourceTest, PersistentSourcesPlayOnAcrossSceneLoadsOthersStop) {
    engine.addScene("Mapa1", [](Engine&) {});
    AudioSource& kept = source("horda", true, "Controlador");
    AudioSource& gone = source("horda", true, "Local");
    engine.dontDestroyOnLoad(&kept.gameObject());
    kept.play();
    gone.play();
    engine.loadScene("Mapa1");
    // The load destroys the local source's object, so from here on only the kept reference is
    // valid.
    frames(3);
    EXPECT_TRUE(kept.isPlaying());
    EXPECT_NEAR(kept.time(), 3 * kFrame, kTol);
    ASSERT_EQ(audio.activeSources().size(), 1u);
}

TEST_F(AudioSourceTest, UnknownOrEmptyClipStaysStoppedWithOneWarning) {
    int warnings = 0;
    int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Warning && m.find("'nada'") != std::string::npos) ++warnings;
    });
    AudioSource& s = source("nada");
    s.play();
    // The second try must stay silent: a missing clip is reported once, not at every play.
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(warnings, 1);
    s.clip.clear();
    s.play();
    EXPECT_FALSE(s.isPlaying());
    // A playing source asked to play a clip that isn't there ends stopped.
    s.clip = "golpe";
    s.play();
    s.clip = "nada";
    s.play();
    EXPECT_FALSE(s.isPlaying());
    Log::removeListener(id);
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(AudioSourceTest, ClipSourceIsAskedOnceANameWhenFirstPlayed) {
    std::vector<std::string> asked;
    audio.setClipSource([&](std::string_view name) -> std::shared_ptr<const AudioClip> {
        asked.emplace_back(name);
        return name == "disparo" ? silence(0.25) : nullptr;
    });
    AudioSource& a = source("disparo");
    AudioSource& b = source("falta");
    // Two rounds would expose a second lookup. The failed one has to be remembered too, or the
    // missing name would be asked for again.
    for (int i = 0; i < 2; ++i) {
        a.play();
        b.play();
    }
    audio.preload("disparo");
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(asked, (std::vector<std::string>{"disparo", "falta"}));
    // The made clip lasts 15 frames, so the sixteenth is past its end.
    frames(16);
    EXPECT_FALSE(a.isPlaying()) << "its length comes from the made clip";
}

}  // namespace
}  // namespace lapida
