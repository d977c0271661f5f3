// lapida-verify: plays a run's replay (read from standard input) to its end, headless, with no
// window, audio device or backend, and prints what it showed as one JSON line: the map, frames,
// the score keeper's points and seconds, the state hash it ended on beside the one recorded, and
// whether the tuning table matched. The backend runs it to check records; exit 0 when the replay
// played, 2 when it could not be read or played ({"error": ...}).
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "replay/ReplayCheck.h"

int main(int argc, char** argv) {
    std::string table;
    std::size_t maxFrames = 60 * 60 * 60;
    CLI::App cli{"Plays a replay from standard input and prints what it showed"};
    cli.add_option("--tuning-table", table,
                   "The tuning table to play with (default: the packed one)");
    cli.add_option("--max-frames", maxFrames, "Refuse replays with more frames than this");
    CLI11_PARSE(cli, argc, argv);

    lapida::Log::setConsoleEnabled(false);
    namespace fs = std::filesystem;
    // Whatever the run writes goes to a folder of its own, removed at exit.
    std::string dir = (fs::temp_directory_path() / "lapida-verify-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        std::cout << nlohmann::json{{"error", "no temporary folder"}}.dump() << std::endl;
        return 2;
    }
    lapida::Application::setDataDir(dir);

    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string error;
    auto replay = lapida::Replay::decode(bytes, error, maxFrames);
    lapida::ReplayCheck check;
    if (!replay)
        check.error = error;
    else
        check = lapida::checkReplay(*replay, table);
    std::cout << check.json().dump() << std::endl;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return check.error.empty() ? 0 : 2;
}
