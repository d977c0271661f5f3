#include "replay/Replay.h"

#include <gtest/gtest.h>

namespace lapida {
namespace {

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

TEST(ReplayFileTest, DamagedOrOversizedFilesAreRefusedWithAReason) {
    std::string good = sample(600).encode();
    std::string truncated = good.substr(0, good.size() - 5);
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    const struct {
        std::string bytes;
        std::size_t maxFrames;
    } cases[] = {{"", 1000}, {"LPRP", 1000}, {"not a replay at all", 1000}, {truncated, 1000}, {flipped, 1000}, {good, 599}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Replay::decode(c.bytes, error, c.maxFrames));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(Replay::decode(good, error, 600)) << error;
}

TEST(ReplayFileTest, SticksAreStoredAsTheRunReadThem) {
    for (float v : {-1.5f, -1.0f, -0.333f, 0.0f, 0.0001f, 0.7071f, 1.0f, 2.0f}) {
        float q = axisValue(quantizeAxis(v));
        EXPECT_EQ(axisValue(quantizeAxis(q)), q) << v;  // what the run read is stored unchanged
        EXPECT_NEAR(q, std::clamp(v, -1.0f, 1.0f), 1.0f / 16384);
    }
}

}  // namespace
}  // namespace lapida
