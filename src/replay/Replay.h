#pragma once
// A recorded run: what it started from (map scene, the random source's state, the profile fields
// that shape play, the tuning table's hash) and the inputs of every frame, with the state hash
// it ended on. Stored compactly: the frames as delta- and run-length-coded columns, then zlib.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Random.h"

namespace lapida {

/// What the game read from the player in one frame.
struct ReplayFrame {
    float dt = 0;                     // the frame's real length, as the frame loop gave it
    std::int16_t move[2] = {0, 0};    // movement stick, 1/16384 units
    std::int16_t aim[2] = {0, 0};     // aiming stick
    std::uint8_t touches = 0;         // fingers on the screen (the dash is the second)
    bool back = false;                // the back key
    bool adClosed = false;            // the player closed the advertisement on screen
    std::vector<std::string> clicks;  // buttons pressed this frame, by object name

    bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
    static constexpr int kVersion = 2;  // decode also reads version 1
    std::string scene;
    Random::State random;
    nlohmann::json profile = nlohmann::json::object();
    std::uint64_t tuningHash = 0;
    // The engine's clocks as the run began (absent in older files: the replay keeps its own).
    std::optional<double> startTime, startRealTime, startFixedPhase;
    std::vector<ReplayFrame> frames;
    std::uint64_t finalHash = 0;     // the run's state hash after its last frame
    double points = 0, seconds = 0;  // what the run ended with (records are checked against them)

    /// The compressed bytes of a file.
    std::string encode() const;
    /// Reads what encode() wrote; nothing (and `error` set) when the bytes are not a replay or
    /// claim more than `maxFrames` frames.
    static std::optional<Replay> decode(const std::string& bytes, std::string& error,
                                        std::size_t maxFrames = 60 * 60 * 60);
};

/// Sticks go through this quantization when recorded, and the run sees the quantized value, so
/// a replay feeds back exactly what the run read.
std::int16_t quantizeAxis(float v);
float axisValue(std::int16_t q);

}  // namespace lapida
