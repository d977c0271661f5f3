// lapida-server: the game backend as its own process.
//   lapida-server --listen 127.0.0.1:8080 --db sqlite:PATH|postgresql://... --content DIR [--config
//   FILE]
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "server/BackendServer.h"
#include "server/MetricsServer.h"
#include "server/RecordChecks.h"
#include "server/Reports.h"
#include "server/ServerSettings.h"
#include "server/Storage.h"

namespace {

// Splits at the last colon, so an IPv6 host in brackets works: "[::1]:8080" gives ::1 and 8080.
// `host` may have been written even when the answer is false.
bool splitListen(const std::string& listen, std::string& host, int& port) {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    try {
        std::size_t used = 0;
        port = std::stoi(listen.substr(colon + 1), &used);
        // stoi must have used all that follows the colon: "80x" uses 2 of 3 characters and is
        // refused. An empty or huge number throws and ends in the catch.
        return used == listen.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}

void logLine(lapida::server::ServerLogLevel level, const std::string& line) {
    static std::mutex m;
    std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    const char* tag = level == lapida::server::ServerLogLevel::Error     ? "error"
                      : level == lapida::server::ServerLogLevel::Warning ? "warn"
                                                                         : "info";
    // Held over the whole chain of writes, so lines from different threads do not mix.
    std::lock_guard lock(m);
    std::cerr << stamp << ' ' << tag << ' ' << line << std::endl;
}

}  // namespace

// Parses the command line, then either runs the reports command or serves until a signal or a
// socket failure. The order of setup matters: signal mask, settings, storage and server, metrics
// thread, signal thread; a normal shutdown joins both threads before the server they refer to is
// destroyed. Gives 0 after a stop, 1 for an exception and 2 for a bad address or web folder; the
// parser and the reports command give their own codes.
int main(int argc, char** argv) {
    using namespace lapida::server;
    CLI::App app{"Lápida game backend"};
    std::string listen = "127.0.0.1:8080";
    std::string db = "sqlite:lapida-server.db";
    std::string content = "assets/online";
    std::string config;
    app.add_option("--listen", listen, "HOST:PORT to serve on (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--db", db, "sqlite:PATH or postgresql://...")->capture_default_str();
    app.add_option("--content", content, "folder holding tuning-table.json and language.json")
        ->capture_default_str();
    app.add_option("--config", config, "JSON settings file (see docs/backend-api.md)");
    std::string web;
    app.add_option("--web", web, "also serve this folder's files (the browser build, build/web) outside /v1/");
    // lapida-server reports --db URL [--since DATE] [--version V] [--json]
    // lapida-server reports --db URL --replay ID --out FILE
    ReportsQuery reportsQuery;
    CLI::App* reports = app.add_subcommand("reports", "the stored bug reports, grouped by fault");
    reports->add_option("--db", reportsQuery.db, "sqlite:PATH or postgresql://...")->required();
    reports->add_option("--since", reportsQuery.since, "only reports received from this UTC date on");
    reports->add_option("--version", reportsQuery.version, "only reports of this game version");
    reports->add_flag("--json", reportsQuery.json, "a JSON array, one object per group");
    reports->add_option(
        "--replay", reportsQuery.replayId,
        "write the replay of report ID (the REPLAY column) to the file given with --out");
    reports->add_option("--out", reportsQuery.out,
                        "the new file for --replay (an existing file is not written over)");
    CLI11_PARSE(app, argc, argv);
    // Returns before the signals are blocked, so Ctrl-C still ends the command in the usual way.
    // It works on its own --db, not the server's.
    if (*reports) return runReportsCommand(reportsQuery, std::cout, std::cerr);

    std::string host;
    int port = 0;
    if (!splitListen(listen, host, port)) {
        std::cerr << "lapida-server: --listen must be HOST:PORT\n";
        return 2;
    }

    // Signals are taken by one thread with sigwait, so stopping never runs inside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the first thread starts: new threads inherit the mask, and a thread without
    // it could take the signal and end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a closed socket or pipe then fails with EPIPE instead of ending the process;
    // runVerifier's write to its child relies on this.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        ServerOptions options;
        if (!config.empty()) options.settings = loadSettingsFile(config);
        // Picks the default key file: "sqlite:data/game.db" gives data/game.db.auth-key, another
        // database with a settings file gives auth-code.key in that file's folder, and otherwise
        // this name in the working directory stands.
        std::string defaultKeyFile = "lapida-auth-code.key";
        if (db.rfind("sqlite:", 0) == 0)
            defaultKeyFile = db.substr(7) + ".auth-key";
        else if (!config.empty())
            defaultKeyFile =
                (std::filesystem::path(config).parent_path() / "auth-code.key").string();
        resolveAuthCodeKey(options.settings, defaultKeyFile);
        options.contentDir = content;
        // A reference, so the changes below reach `options` before it is moved into the server.
        std::string& verifier = options.settings.records.verifier;
        if (verifier == "none")
            verifier.clear();  // this instance leaves the checks to others
        else if (verifier.empty())
            verifier = verifierBesideProgram();
        if (!web.empty()) {
            if (!std::filesystem::is_regular_file(std::filesystem::path(web) / "index.html")) {
                std::cerr << "lapida-server: --web " << web << " holds no index.html (run make web first)\n";
                return 2;
            }
            options.webDir = web;
        }
        options.log = logLine;
        // JSON access lines go to standard output whole, apart from the diagnostics.
        options.accessLog = [](const std::string& line) {
            static std::mutex m;
            std::lock_guard lock(m);
            std::cout << line << std::endl;
        };
        // Copied now, because `options` is moved from when the server is built.
        bool devSignIn = options.settings.devSignIn;
        std::string metricsListen = options.settings.metricsListen;
        std::string metricsHost;
        int metricsPort = 0;
        // Checked before the database is opened; an empty setting means no metrics page.
        if (!metricsListen.empty() && !splitListen(metricsListen, metricsHost, metricsPort)) {
            std::cerr << "lapida-server: 'metricsListen' must be HOST:PORT\n";
            return 2;
        }

        BackendServer server(openStorage(db), std::move(options));
        int bound = server.bind(host, port);
        logLine(ServerLogLevel::Info, "lapida-server " + std::string(serverVersion()) +
                                          " listening on " + host + ":" + std::to_string(bound) +
                                          (devSignIn ? " (dev sign-in on)" : ""));
        if (!std::filesystem::is_directory(content)) {
            logLine(ServerLogLevel::Warning, "content folder " + content + " does not exist");
        }
        // The metrics page on its own address, served beside the game's calls.
        std::unique_ptr<MetricsServer> metricsServer;
        std::thread metricsThread;
        if (!metricsListen.empty()) {
            // The page callback refers to `server`, which is why the metrics thread is joined
            // before `server` goes out of scope.
            metricsServer = std::make_unique<MetricsServer>([&server] { return server.metricsPage(); });
            int mp = metricsServer->bind(metricsHost, metricsPort);
            logLine(ServerLogLevel::Info, "metrics on " + metricsHost + ":" + std::to_string(mp) + "/metrics");
            metricsThread = std::thread([&metricsServer] { metricsServer->serve(); });
        }

        // Tells the waiter whether it woke for a real signal or because serve() has already
        // returned.
        std::atomic<bool> finished{false};
        std::thread waiter([&server, &finished, stopSignals] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            // A signal can arrive before serve() is up, so the stop is held back until the server
            // reports running or serve() has returned.
            while (!finished && !server.running())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!finished) server.stop();
        });
        server.serve();
        // serve() returns after stop(), or when the socket failed; wake the waiter either way.
        finished = true;
        // Sent to the waiter alone, where it ends sigwait instead of the process because SIGTERM
        // is blocked. `finished` is set first so that the waiter then skips stop().
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        if (metricsServer) {
            // Gives the metrics server up to 400 * 5 ms = 2 seconds to come up, so a quick
            // shutdown does not call stop() ahead of serve().
            for (int i = 0; i < 400 && !metricsServer->running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            metricsServer->stop();
            metricsThread.join();
        }
        logLine(ServerLogLevel::Info, "lapida-server stopped");
        return 0;
    } catch (const std::exception& e) {
        // A StorageError from openStorage ends here, so a database that cannot be opened gives
        // exit code 1.
        logLine(ServerLogLevel::Error, e.what());
        return 1;
    }
}
