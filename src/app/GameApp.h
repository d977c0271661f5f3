#pragma once
// The game's top level: options, the engine with its systems, the frame loop.
#include <cstdint>
#include <optional>
#include <string>

namespace lapida {

struct AppOptions {
    bool headless = false;
    std::string scene;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::uint64_t seed = 0;
    std::string dataDir;
    std::string logLevel = "info";
    int windowWidth = 0;  ///< 0: the reference size (fitted to the display when windowed)
    int windowHeight = 0;
    std::string screenshot;  ///< PNG of the last frame, written at exit
    bool bot = false;        ///< the autoplayer plays; a summary line is printed at exit
    std::string profile;     ///< JSON with profile fields for a direct start in a scene
    std::string backend;     ///< backend address; empty runs the embedded server
    std::string menuPage;    ///< the page the menu opens on (see content::setStartPage)
    std::string lang;        ///< "es" or "en": overrides the system language; empty: the system's
    std::string record;      ///< the first run's replay goes to this file
    std::string replay;      ///< plays this replay instead of a player
};

/// Reads "WxH" (e.g. "1280x640"); false for anything else or sizes outside 64..16384.
bool parseWindowSize(const std::string& text, int& width, int& height);

/// Runs the game to the end; the process exit code (2 for bad input, 1 if an error was logged).
int runGame(const AppOptions& options);

}  // namespace lapida
