#pragma once
// Plays a replay back headless, with no window, audio device or backend, as the server's verifier
// does: the game's run systems in the game's order, the replay's profile and random state, and
// the tuning table the server serves. Also records scripted runs the same way (tests, benchmarks).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "replay/Replay.h"

namespace lapida {

class Engine;
class RunRecorder;

/// A headless game ready for one run: the systems a run needs, a profile, the tuning table (the
/// file `tuningTable`, else the one packed with the game) and the ads stand-in.
class HeadlessGame {
  public:
    explicit HeadlessGame(std::uint64_t seed, const std::filesystem::path& tuningTable = {},
                          const nlohmann::json* profile = nullptr);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    Engine& engine();
    /// Adds `recorder` last (it takes what the frame's input gave) and loads `scene`.
    void start(const std::string& scene, std::unique_ptr<RunRecorder> recorder);
    RunRecorder& recorder();
    /// The score keeper's points and seconds now (0 without one).
    double points() const;
    double seconds() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// What playing a replay back showed.
struct ReplayCheck {
    std::string error;  // not empty: the replay could not be played
    std::string scene;
    long long frames = 0;
    double points = 0, seconds = 0;  // the score keeper's at the end: what a record claims
    std::uint64_t stateHash = 0, recordedHash = 0;
    double recordedPoints = 0;
    bool tuningMatches = false;

    nlohmann::json json() const;
};

/// Plays `replay` to its end with the table `tuningTable` (empty: the packed one).
ReplayCheck checkReplay(const Replay& replay, const std::filesystem::path& tuningTable = {});

}  // namespace lapida
