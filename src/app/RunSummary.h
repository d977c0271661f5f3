#pragma once
// What a headless run prints at exit: one JSON line with the run's numbers and frame timings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/HordeWatch.h"

namespace lapida {

class RunSummary {
public:
    /// Wall-clock milliseconds one frame took to compute.
    void addFrame(double ms) { frameMs_.push_back(ms); }
    /// Called every frame: keeps the score while a keeper exists (it is retired at the end of a
    /// run); the points of every run played add up.
    void observe();
    std::string json(const std::string& scene, unsigned long long seed, double seconds, long long frames) const;
    /// A recorded or replayed run's final state hash, printed as "stateHash".
    void setStateHash(std::uint64_t h) { stateHash_ = h; }

private:
    std::vector<double> frameMs_;
    long long pointsBefore_ = 0;  // runs already over
    int points_ = 0;              // the run being played
    std::uint64_t keeperId_ = 0;
    int runs_ = 0;
    HordeWatch horde_;
    std::optional<std::uint64_t> stateHash_;
};

}  // namespace lapida
