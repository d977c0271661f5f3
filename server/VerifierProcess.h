#pragma once
// Runs the replay verifier as a child process: a fixed program and arguments (no shell, nothing a
// request sent), the replay on its standard input, its answer read from its standard output,
// killed when it outlives its wall-clock limit or the server stops.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace lapida::server {

struct VerifierRun {
    enum class Outcome { Exited, TimedOut, Stopped, NotStarted, Crashed };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    std::string output;  // standard output, at most 64 KiB
    std::string error;   // why it did not start
};

/// Runs `argv` (argv[0] is the program's path) with `input` on its standard input.
VerifierRun runVerifier(const std::vector<std::string>& argv, const std::string& input,
                        std::chrono::milliseconds timeout, const std::atomic<bool>& stop);

}  // namespace lapida::server
