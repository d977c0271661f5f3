/*
 * Expands one 64-bit seed into four state words and draws 32-bit numbers from them; the integer
 * and float mappings each use exactly one draw, so equal seeds and equal calls give equal results.
 */
#include "platform/engine/Random.h"

#include "platform/engine/Engine.h"

namespace lapida {
namespace {
// Advances x in place, so successive calls give different words and even seed 0 does not leave the
// state all zero.
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

std::uint32_t Random::next() {
    // xoshiro256**
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes below; the order of these steps defines the sequence.
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return static_cast<std::uint32_t>(result >> 32);
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened to 64 bits first, as hi - lo can exceed an int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Scales the draw by its high bits: for 0 to 10, a draw of 0x80000000 gives 5.
    return static_cast<int>(lo + static_cast<std::int64_t>((static_cast<std::uint64_t>(next()) * span) >> 32));
}

// 24 bits fit a float exactly, so the largest result stays below 1.
float Random::value() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

float Random::range(float lo, float hi) {
    // The divisor is one smaller than in value(), so the largest draw gives t = 1 and reaches hi.
    float t = static_cast<float>(next() >> 8) * (1.0f / 16777215.0f);
    return lo + (hi - lo) * t;
}

Random& Random::shared() {
    // Without an engine, draws come from a separate generator seeded with 0.
    if (Engine* e = Engine::tryGet()) return e->random();
    static Random fallback;
    return fallback;
}

}  // namespace lapida
