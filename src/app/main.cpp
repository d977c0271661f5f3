// lapida: the game. Opens a window, or runs headless for tests, bots and benchmarks.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/GameApp.h"

// Turns the command line into an AppOptions and hands it to runGame, whose result is the exit
// code. The options are bound to the struct's fields, so one that is not given keeps its default
// there. Bad values are refused while parsing, before any part of the game starts, and end with
// code 2.
int main(int argc, char** argv) {
    lapida::AppOptions opt;
    CLI::App cli{"Lápida — a top-down survival shooter"};
    cli.add_flag("--headless", opt.headless, "Run without a window or audio device");
    cli.add_option("--scene", opt.scene, "Start in this scene instead of the start-up scene");
    cli.add_option("--seconds", opt.seconds, "Quit after this many seconds of game time");
    cli.add_option("--frames", opt.frames, "Quit after this many frames");
    cli.add_option("--seed", opt.seed, "Seed of the game's random source");
    cli.add_option("--data-dir", opt.dataDir, "Folder for settings and the embedded database");
    std::string window;
    cli.add_option("--window", window, "Window size in points, WxH (headless: the picture size)")
        ->check([](const std::string& v) {
            // This parse only judges the text, so its sizes are dropped. An empty string tells
            // CLI11 the value is good; other text is the error it shows.
            int w = 0, h = 0;
            return lapida::parseWindowSize(v, w, h) ? std::string() : std::string("expected WxH, e.g. 1480x740");
        });
    cli.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG at exit (also headless)");
    cli.add_option("--record", opt.record, "Write the first run's replay to this file");
    cli.add_option("--replay", opt.replay, "Play this replay (headless: print the run's summary and state hash)");
    cli.add_flag("--bot", opt.bot, "The autoplayer plays; prints a one-line JSON summary at exit");
    cli.add_option("--profile", opt.profile, "Profile fields (JSON) for a direct start in a map scene")
        ->check(CLI::ExistingFile);
    cli.add_option("--backend", opt.backend, "Backend address (default: an embedded server on 127.0.0.1)");
    cli.add_option("--menu-page", opt.menuPage,
                   "Page the menu opens on: HOME, MAPS, RANKING, EQUIPMENT[:BRANCH[:UPGRADE[:BUY]]], SHOP[:ADS], SETTINGS");
    cli.add_option("--lang", opt.lang, "Language of the texts, es or en (default: the system's)")
        ->check(CLI::IsMember({"es", "en"}));
    cli.add_option("--log-level", opt.logLevel, "Console log level: info, warning, error, quiet")
        ->check(CLI::IsMember({"info", "warning", "error", "quiet"}));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints. Its own return code is ignored so that bad input gives
        // 2, the code runGame uses for it too.
        cli.exit(e);
        std::cerr << cli.help();
        return 2;
    }
    // The check above has already accepted this text, so the result needs no test. Without
    // --window both sizes stay 0, which means the reference size.
    if (!window.empty()) lapida::parseWindowSize(window, opt.windowWidth, opt.windowHeight);
    return lapida::runGame(opt);
}
