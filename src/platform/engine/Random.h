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

    /// The generator's whole state, to carry a run's randomness into its replay.
    struct State {
        std::uint64_t seed = 0;
        std::uint64_t s[4]{};
    };
    State state() const { return {seed_, {s_[0], s_[1], s_[2], s_[3]}}; }
    void setState(const State& st) {
        seed_ = st.seed;
        for (int i = 0; i < 4; ++i) s_[i] = st.s[i];
    }

    /// The game's shared source (the engine reseeds it with --seed).
    static Random& shared();

private:
    std::uint64_t seed_ = 0;
    std::uint64_t s_[4]{};
};

}  // namespace lapida
