#pragma once
// The one seedable random source of the game, so a run with a given seed is reproducible.
// Its own generator and mappings (not the standard distributions) keep results identical across
// standard libraries.
#include <cstdint>

namespace lapida {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }

    std::uint32_t next();
    /// Integer in [minInclusive, maxExclusive); returns min when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Float in [min, max].
    float range(float min, float max);
    /// Float in [0, 1).
    float value();

    /// The game's shared source (the engine reseeds it with --seed).
    static Random& shared();

private:
    std::uint64_t seed_ = 0;
    std::uint64_t s_[4]{};
};

}  // namespace lapida
