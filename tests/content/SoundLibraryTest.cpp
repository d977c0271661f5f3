/*
 * Checks the generated sounds as sample data, without playing them. The library tests share one
 * baked set of clips and measure level, DC offset, length and how each clip starts and ends; loops
 * go through a seam check instead of the silence check. The synth tests run the helpers on signals
 * whose result can be worked out by hand, and one of them proves that the seam check can fail. The
 * last test encodes a clip as WAV and lets SDL decode it again.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "content/audio/SoundLibrary.h"
#include "content/audio/Synth.h"
#include "content/audio/WavWriter.h"

namespace lapida::synth {
namespace {

constexpr int kMinus1Dbfs = 29204;  // 32767 * 10^(-1/20)

// Samples are interleaved by channel: in a stereo clip, frame 3 of channel 1 is at index 3 * 2 + 1
// = 7.
int channelSample(const PcmClip& c, size_t frame, int ch) {
    return c.samples[frame * c.channels + ch];
}

// A loop clicks when the jump from its last sample to its first is far larger than the steps
// inside it. 99.9th percentile of the inner steps, so a few transients do not set the bar.
bool seamIsSmooth(const PcmClip& c, std::string* why) {
    // Each channel is judged against its own steps, so a loud channel cannot hide a click in a
    // quiet one. The clip must have at least two frames, or there is no inner step to compare
    // with.
    for (int ch = 0; ch < c.channels; ++ch) {
        std::vector<int> steps;
        for (size_t i = 0; i + 1 < c.frames(); ++i)
            steps.push_back(std::abs(channelSample(c, i + 1, ch) - channelSample(c, i, ch)));
        // A full sort is not needed, as nth_element puts just the wanted rank in place. With 44099
        // steps the index is 44054, which leaves 44 steps ranked above it.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        const int p999 = steps[steps.size() * 999 / 1000];
        const int seam = std::abs(channelSample(c, 0, ch) - channelSample(c, c.frames() - 1, ch));
        // The floor of 16 keeps very quiet clips from failing on a tiny jump: with an inner step
        // of 3, a seam of 10 still passes.
        if (seam > std::max(p999, 16)) {
            *why = "channel " + std::to_string(ch) + ": seam step " + std::to_string(seam) +
                   " > 99.9% of inner steps " + std::to_string(p999);
            return false;
        }
    }
    return true;
}

class SoundLibraryTest : public ::testing::Test {
  protected:
    // Baking happens once for the whole suite, so tests must only read the shared clips. The
    // pointer owns them until TearDownTestSuite deletes them.
    static void SetUpTestSuite() { baked_ = new auto(SoundLibrary::bakeAll()); }
    static void TearDownTestSuite() {
        delete baked_;
        baked_ = nullptr;
    }
    static std::vector<std::pair<std::string, PcmClip>>* baked_;
};
std::vector<std::pair<std::string, PcmClip>>* SoundLibraryTest::baked_ = nullptr;

TEST_F(SoundLibraryTest, EveryClipIsAudibleCleanAndWithinRange) {
    std::set<std::string> seen;
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(baked_->size(), SoundLibrary::names().size());
    for (size_t i = 0; i < baked_->size(); ++i) {
        const SoundInfo& info = SoundLibrary::names()[i];
        const PcmClip& c = (*baked_)[i].second;
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(seen.insert(info.name).second) << "duplicate name";
        // Compares addresses: find must return the entry held in names(), not an equal copy.
        EXPECT_EQ(SoundLibrary::find(info.name), &info);
        // Fatal, since the checks below divide by the frame count and read the first and last
        // frames.
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.sampleRate, 44100);
        ASSERT_TRUE(c.channels == 1 || c.channels == 2);
        EXPECT_EQ(c.samples.size() % c.channels, 0u);
        EXPECT_EQ(c.loops, info.loops);
        EXPECT_GE(c.seconds(), 0.03);
        EXPECT_LE(c.seconds(), 12.0);
        for (int ch = 0; ch < c.channels; ++ch) {
            int peak = 0;
            double sum = 0, sq = 0;
            for (size_t f = 0; f < c.frames(); ++f) {
                const int s = channelSample(c, f, ch);
                peak = std::max(peak, std::abs(s));
                sum += s;
                // Summed as double because the squares outgrow an int: two samples of 32767
                // squared already come to about 2.1 billion, near the limit of 32 bits.
                sq += static_cast<double>(s) * s;
            }
            const double mean = sum / c.frames(), rms = std::sqrt(sq / c.frames());
            EXPECT_LE(peak, kMinus1Dbfs) << "channel " << ch << " too hot";
            // The limit works out at about 65 of 32767 steps.
            EXPECT_LT(std::fabs(mean), 0.002 * 32767) << "channel " << ch << " has DC offset";
            EXPECT_GT(rms, 32767 * 0.006) << "channel " << ch << " is (nearly) silent";  // -44 dBFS
        }
        if (!c.loops) {
            // One-shots start and end at silence so they never click in or out.
            for (int ch = 0; ch < c.channels; ++ch) {
                // 330 is about 1% of full scale, so a start or end need not be exactly zero.
                EXPECT_LT(std::abs(channelSample(c, 0, ch)), 330);
                EXPECT_LT(std::abs(channelSample(c, c.frames() - 1, ch)), 330);
            }
        } else {
            std::string why;
            EXPECT_TRUE(seamIsSmooth(c, &why)) << why;
        }
    }
    EXPECT_EQ(SoundLibrary::find("no_such_sound"), nullptr);
    EXPECT_TRUE(SoundLibrary::make("no_such_sound").empty());
}

TEST_F(SoundLibraryTest, TheGameSoundsAndMenuSoundsAreAllThere) {
    const std::pair<const char*, bool> expected[] = {{"horde_loop", true},
                                                     {"ambience_house", true},
                                                     {"ambience_restaurant", true},
                                                     {"ambience_graveyard", true},
                                                     {"shot", false},
                                                     {"bomb_explosion", false},
                                                     {"flamethrower_loop", true},
                                                     {"explosive_bullet_explosion", false},
                                                     {"death", false},
                                                     {"hit", false},
                                                     {"pickup", false},
                                                     {"digging", false},
                                                     {"shield_hit", false},
                                                     {"clock_freeze", false},
                                                     {"clock_tick_loop", true},
                                                     {"menu_music_loop", true},
                                                     {"button", false},
                                                     {"slider", false},
                                                     {"coin", false},
                                                     {"cash_register", false}};
    for (const auto& [name, loops] : expected) {
        const SoundInfo* s = SoundLibrary::find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->loops, loops) << name;
    }
}

// The seam check above must be able to see a click: a noise bed cut without a crossfade
// fails it, the same bed through crossfadeLoop passes.
TEST(SynthTest, CrossfadedLoopHasNoSeamAndAPlainCutDoes) {
    // The bed lasts 1.1 s: 1.0 s for the loop plus the 0.1 s that the crossfade uses up.
    const size_t length = samplesFor(1.0), fade = samplesFor(0.1);
    Signal bed = noise(1.1, 5, Noise::Brown);
    filter(bed, FilterType::Lowpass, 400);
    normalize(bed, -6);

    // Same bed and same length as the crossfaded loop, so the treatment of the seam is the only
    // difference between the two.
    Signal cut(bed.begin(), bed.begin() + length);
    std::string why;
    EXPECT_FALSE(seamIsSmooth(toClip(cut, true), &why));

    Signal looped = bed;
    crossfadeLoop(looped, length, fade);
    ASSERT_EQ(looped.size(), length);
    EXPECT_TRUE(seamIsSmooth(toClip(looped, true), &why)) << why;
}

TEST(SynthTest, FoldTailCarriesRingingNotesIntoTheStart) {
    Signal s(samplesFor(1.5), 0.0f);
    // 1.2 s lies 0.2 s past the end, so folding must move it to 0.2 s. The start is silent there,
    // so the value stays exactly 0.5.
    s[samplesFor(1.2)] = 0.5f;  // past the loop end of 1 s
    foldTail(s, samplesFor(1.0));
    ASSERT_EQ(s.size(), samplesFor(1.0));
    EXPECT_FLOAT_EQ(s[samplesFor(0.2)], 0.5f);
}

TEST(SynthTest, LevelsAndDcHelpers) {
    Signal s = tone(Wave::Sine, 0.5, 440);
    for (float& v : s) v += 0.25f;
    removeDc(s);
    double sum = 0;
    for (float v : s) sum += v;
    EXPECT_NEAR(sum / s.size(), 0.0, 1e-4);
    // A peak of -6 dB is 10^(-6/20), about 0.501 of full scale. The offset is removed first, as it
    // would count towards the peak.
    normalize(s, -6);
    EXPECT_NEAR(peak(s), 0.501f, 0.002f);
    // A sweep ends near its target: the zero crossings of the last 50 ms give ~f1.
    Signal sweep = tone(Wave::Sine, 1.0, 200, 800);
    int crossings = 0;
    for (size_t i = sweep.size() - samplesFor(0.05); i + 1 < sweep.size(); ++i)
        crossings += (sweep[i] < 0) != (sweep[i + 1] < 0);
    // A cycle crosses zero twice: 80 crossings in 0.05 s are 40 cycles, or 800 Hz. The tolerance
    // of 40 Hz is two cycles in this window.
    EXPECT_NEAR(crossings / 2 / 0.05, 800, 40);
}

TEST(WavWriterTest, SdlReadsBackTheSameSamples) {
    PcmClip clip = toClip(
        Stereo{tone(Wave::Sine, 0.01, 440, 0, 0.5f), noise(0.01, 3, Noise::White, 0.3f)}, false);
    const std::vector<uint8_t> wav = encodeWav(clip);
    // A 44-byte header, then two bytes for each sample.
    ASSERT_EQ(wav.size(), 44 + clip.samples.size() * 2);
    SDL_AudioSpec audio;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The argument 1 makes SDL close the stream itself, even on failure. The stream reads straight
    // from wav, which must stay alive during the call.
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1,
                             &audio, &buf, &len),
              nullptr)
        << SDL_GetError();
    EXPECT_EQ(audio.freq, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.format, AUDIO_S16LSB);
    // Fatal, because the copy below writes len bytes into a vector of exactly this size.
    ASSERT_EQ(len, clip.samples.size() * 2);
    std::vector<int16_t> back(clip.samples.size());
    std::memcpy(back.data(), buf, len);  // the test machines are little-endian, like the file
    SDL_FreeWAV(buf);
    EXPECT_EQ(back, clip.samples);
    EXPECT_TRUE(encodeWav(PcmClip{}).empty());
}

}  // namespace
}  // namespace lapida::synth
