/*
 * Sends runs through Replay::encode and Replay::decode, and stick values through quantizeAxis and
 * axisValue, and checks what comes back. The sample run serves as a typical recording, as an empty
 * shell for random frames, and as the good file that gets damaged. Where frames may hold odd dt
 * values or come from the stored old file, they are compared by expectSameFrames. A refused decode
 * gives a result that tests false and a reason in the error string, so the tests check the result
 * before reading through it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "replay/Replay.h"

namespace lapida {
namespace {

// The frame count changes only the inputs: the header values stay fixed, so seconds is 75.5 even
// with no frames. The last random word has all 64 bits set, so a narrower store would show.
Replay sample(std::size_t frames) {
    Replay r;
    r.scene = "Mapa2";
    r.random = {7, {1, 2, 3, 0xffffffffffffffffull}};
    r.profile = {{"monedas", 120}, {"RamaB", 3}};
    r.tuningHash = 0x1234;
    r.finalHash = 0xabcdef;
    r.points = 413;
    r.seconds = 75.5;
    for (std::size_t i = 0; i < frames; ++i) {
        ReplayFrame f;
        f.dt = 1.0f / 60.0f;
        f.move[0] = quantizeAxis(i < frames / 2 ? 1.0f : -0.25f);
        f.aim[1] = quantizeAxis(static_cast<float>(i % 7) / 7.0f);
        f.touches = i % 90 == 0 ? 2 : 1;
        f.back = i == 10;
        f.adClosed = i == 20;
        if (i == 30) f.clicks = {"BotonAnuncio"};
        r.frames.push_back(f);
    }
    return r;
}

// 3600 frames at 1/60 s are one minute. The limit of 4096 bytes leaves about 1.14 bytes a frame,
// although aim[1] changes on each of them.
TEST(ReplayFileTest, ARunComesBackExactlyAndCompactly) {
    Replay r = sample(3600);
    std::string bytes = r.encode();
    std::string error;
    auto back = Replay::decode(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->scene, r.scene);
    EXPECT_EQ(back->random.s[3], r.random.s[3]);
    EXPECT_EQ(back->profile, r.profile);
    EXPECT_EQ(back->finalHash, r.finalHash);
    EXPECT_EQ(back->frames, r.frames);
    EXPECT_LT(bytes.size(), 4096u) << "a minute of simple input should take a few KB";
}

// Frames compared bit for bit: a NaN dt is not equal to itself but must come back unchanged.
void expectSameFrames(const std::vector<ReplayFrame>& a, const std::vector<ReplayFrame>& b) {
    // An ASSERT here returns from this helper alone; the calling test is marked failed but goes
    // on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The byte comparison also tells -0.0 from 0.0, which == would take as equal.
        ASSERT_EQ(std::memcmp(&a[i].dt, &b[i].dt, sizeof(float)), 0) << "frame " << i;
        ReplayFrame x = a[i], y = b[i];
        x.dt = y.dt = 0;
        ASSERT_EQ(x, y) << "frame " << i;
    }
}

TEST(ReplayFileTest, AnyFramesComeBackBitForBit) {
    const float dts[] = {1.0f / 60,
                         1.0f / 60,
                         0.0f,
                         -0.0f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         -1.0f,
                         0.0333f};
    const std::int16_t axes[] = {0, 1, -1, 16384, -16384, 32767, -32768, 11585, -6270};
    const char* names[] = {"BotonAnuncio", "Revivir", "", "Pausa"};
    std::mt19937 rng(20);
    for (int trial = 0; trial < 40; ++trial) {
        Replay r = sample(0);
        std::size_t frames = trial == 0 ? 0 : rng() % 3000;
        // Declared outside the loop, so sticks and touches carry over from frame to frame; dt, the
        // flags and the clicks are set anew.
        ReplayFrame f;
        for (std::size_t i = 0; i < frames; ++i) {
            // Mostly small changes and repeats, as in play, with jumps to the extremes between.
            switch (rng() % 6) {
                case 0:
                    f.move[rng() % 2] = axes[rng() % std::size(axes)];
                    f.aim[rng() % 2] = axes[rng() % std::size(axes)];
                    break;
                case 1:
                    f.move[0] = static_cast<std::int16_t>(rng());
                    f.aim[1] = static_cast<std::int16_t>(rng());
                    break;
                case 2:
                    // The step is -100 to 99 and may pass the end of the range: 32767 + 50 wraps
                    // to -32719, a jump across the whole axis.
                    f.aim[0] =
                        static_cast<std::int16_t>(f.aim[0] + static_cast<int>(rng() % 200) - 100);
                    break;
                default:
                    break;
            }
            // Three frames in four take 1/60 outright, and two of the ten table entries are 1/60
            // as well, so about one frame in five gets another length.
            f.dt = rng() % 4 ? dts[0] : dts[rng() % std::size(dts)];
            f.touches = rng() % 8 ? f.touches : static_cast<std::uint8_t>(rng());
            f.back = rng() % 50 == 0;
            f.adClosed = rng() % 70 == 0;
            f.clicks.clear();
            if (rng() % 40 == 0)
                for (unsigned c = rng() % 17; c > 0; --c)
                    f.clicks.push_back(names[rng() % std::size(names)]);
            r.frames.push_back(f);
        }
        std::string error;
        auto back = Replay::decode(r.encode(), error);
        ASSERT_TRUE(back) << "trial " << trial << ": " << error;
        expectSameFrames(back->frames, r.frames);
    }
}

// A real bot run as the first format stored it (on devices, in pending records): it still loads,
// and written again in the current format it comes back the same and smaller.
TEST(ReplayFileTest, FirstFormatFilesStillLoad) {
    // If the file can't be opened the string is empty, which decode has to refuse, so the test
    // fails instead of passing on nothing.
    std::ifstream in(std::string(LAPIDA_TEST_DATA) + "/replay-v1.rep", std::ios::binary);
    std::string v1(std::istreambuf_iterator<char>(in), {});
    std::string error;
    auto old = Replay::decode(v1, error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(old->scene, "Mapa1");
    EXPECT_EQ(old->random.seed, 5u);
    ASSERT_EQ(old->frames.size(), 1017u);
    EXPECT_FLOAT_EQ(old->frames[500].dt, 1.0f / 60);
    std::string v2 = old->encode();
    auto back = Replay::decode(v2, error);
    ASSERT_TRUE(back) << error;
    expectSameFrames(back->frames, old->frames);
    EXPECT_EQ(back->finalHash, old->finalHash);
    EXPECT_EQ(back->points, old->points);
    EXPECT_LT(v2.size(), v1.size() * 2 / 3);
}

TEST(ReplayFileTest, DamagedOrOversizedFilesAreRefusedWithAReason) {
    std::string good = sample(600).encode();
    std::string truncated = good.substr(0, good.size() - 5);
    std::string flipped = good;
    // XOR with a nonzero value always changes the byte, whatever it held.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    const struct {
        std::string bytes;
        std::size_t maxFrames;
    } cases[] = {{"", 1000},        {"LPRP", 1000},  {"not a replay at all", 1000},
                 {truncated, 1000}, {flipped, 1000}, {good, 599}};
    for (const auto& c : cases) {
        // A fresh string for each case, so a reason left by the one before can't pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(Replay::decode(c.bytes, error, c.maxFrames));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The limit is inclusive: the same 600 frames are refused at 599 and taken at 600.
    EXPECT_TRUE(Replay::decode(good, error, 600)) << error;
}

TEST(ReplayFileTest, SticksAreStoredAsTheRunReadThem) {
    for (float v : {-1.5f, -1.0f, -0.333f, 0.0f, 0.0001f, 0.7071f, 1.0f, 2.0f}) {
        float q = axisValue(quantizeAxis(v));
        EXPECT_EQ(axisValue(quantizeAxis(q)), q) << v;  // what the run read is stored unchanged
        // The tolerance is about 0.000061, so 0.0001 may not be rounded to zero, and -1.5 and 2
        // must come back as -1 and 1.
        EXPECT_NEAR(q, std::clamp(v, -1.0f, 1.0f), 1.0f / 16384);
    }
}

}  // namespace
}  // namespace lapida
