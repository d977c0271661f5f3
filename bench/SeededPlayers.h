#pragma once
// The players the backend's load tools seed, one after the other from one random stream.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "server/Storage.h"

namespace lapida::server {

struct SeededPlayers {
    std::mt19937 rng{7};
    // Narrow on purpose: many ties (5 players a value at 100,000; 50 at 1,000,000).
    std::uniform_int_distribution<int> points{0, 20'000};
    std::uniform_int_distribution<int> seconds{0, 3'600};

    /// Player `i`: a scattered id, both maps' statistics and the game's user data.
    SeedPlayer make(int i) {
        SeedPlayer p;
        // Multiplying by an odd constant is a bijection: distinct, scattered ids.
        char id[17];
        std::snprintf(
            id, sizeof id, "%016llX",
            static_cast<unsigned long long>(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull));
        p.id = id;
        p.displayName = "Jugador" + std::to_string(i);
        p.statistics = {{"Map1_Puntuation", points(rng)},
                        {"Map1_Time", seconds(rng)},
                        {"Map2_Puntuation", points(rng)},
                        {"Map2_Time", seconds(rng)}};
        p.userData = {{"Monedas", std::to_string(i % 5000)},
                      {"RamaB", "1"},
                      {"RamaE", "0"},
                      {"RamaL", "2"},
                      {"RamaR", "0"},
                      {"RamaEs", "0"},
                      {"RamaV", "3"},
                      {"RamaBom", "0"},
                      {"GradoMulti", "1"},
                      {"CantiMulti", "0"},
                      {"FirstGame", "False"}};
        return p;
    }
};

}  // namespace lapida::server
