/*
 * Spawns a program with its standard input and output on pipes, feeds it the input while
 * collecting what it prints, and reports how it ended. The call blocks its thread through two
 * loops: one moves data until the child closes its output, the next waits for the exit. Both ask
 * killWhenDue as they turn, so the stop flag and the deadline cover the whole run, and a kill sets
 * the outcome before the child is reaped. Nothing is kept between calls.
 */
#include "server/VerifierProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lapida::server {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

// Owns one descriptor; -1 means none, which the polling loop also reads as closed.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// What the child gets of the environment: no secrets of the server's, only what the sanitizer
// builds and the media library's headless drivers read.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}

}  // namespace

VerifierRun runVerifier(const std::vector<std::string>& argv, const std::string& input,
                        std::chrono::milliseconds timeout, const std::atomic<bool>& stop) {
    VerifierRun run;
    if (argv.empty()) {
        run.error = "no verifier program";
        return run;
    }
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps a child started by another thread from inheriting these ends; a stray
    // copy of the write end would hold back end of file.
    const bool piped = ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0;
    const int pipeErrno = errno;
    Fd inRead{in[0]}, inWrite{in[1]}, outRead{out[0]}, outWrite{out[1]};
    if (!piped) {
        run.error = std::string("pipe: ") + std::strerror(pipeErrno);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child would inherit main's blocked SIGINT and SIGTERM and its ignored SIGPIPE; these
    // give it an empty mask and the default action.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // `env` only points into these strings, so they must outlive the spawn.
    std::vector<std::string> envText = childEnvironment();
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        run.error = argv[0] + ": " + std::strerror(rc);
        return run;
    }
    // The parent's copies must go: while it held outWrite itself, reading would never meet end of
    // file after the child exits.
    inRead.reset();
    outWrite.reset();
    ::fcntl(inWrite.fd, F_SETFL, O_NONBLOCK);

    // The replay goes in while the answer comes out, so neither side waits on a full pipe.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t written = 0;
    if (input.empty()) inWrite.reset();
    char buf[4096];
    bool killed = false;
    // Ends the child once the server stops or the deadline passes; true when it did.
    auto killWhenDue = [&] {
        if (!stop.load() && std::chrono::steady_clock::now() < deadline) return false;
        ::kill(pid, SIGKILL);
        killed = true;
        // When both hold, the stop wins over the timeout.
        run.outcome = stop.load() ? VerifierRun::Outcome::Stopped : VerifierRun::Outcome::TimedOut;
        return true;
    };
    while (outRead.fd >= 0) {
        if (killWhenDue()) break;
        pollfd fds[2] = {{outRead.fd, POLLIN, 0}, {inWrite.fd, POLLOUT, 0}};
        int n = ::poll(fds, inWrite.fd >= 0 ? 2 : 1, 100);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (inWrite.fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The descriptor is non-blocking, so a write may take only part: of 100000 bytes,
            // 65536 may go now, and the rest starts at that offset next time.
            ssize_t w = ::write(inWrite.fd, input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            // A closed reader shows up as EPIPE here only because main ignores SIGPIPE.
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                inWrite.reset();  // the child stopped reading
            if (written == input.size()) inWrite.reset();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t r = ::read(outRead.fd, buf, sizeof buf);
            if (r > 0) {
                // Past the cap the bytes are read and dropped, so the child does not block on a
                // full pipe. With 65000 held, 4096 more add 536.
                if (run.output.size() < kMaxOutput)
                    run.output.append(buf, std::min<std::size_t>(static_cast<std::size_t>(r),
                                                                 kMaxOutput - run.output.size()));
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                outRead.reset();
            }
        }
    }
    inWrite.reset();
    outRead.reset();
    int status = 0;
    // The output closed: the child is ending. Still bounded by the deadline.
    while (!killed) {
        // Polled rather than blocking, as a child can close its output and still run on.
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (killWhenDue()) break;
        ::usleep(2000);
    }
    if (killed) {
        // After SIGKILL this wait can block without a deadline; it reaps the child, and the
        // outcome already set stands.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return run;
    }
    if (WIFEXITED(status)) {
        run.outcome = VerifierRun::Outcome::Exited;
        run.exitCode = WEXITSTATUS(status);
        // posix_spawn reports a missing program as the child's exit 127.
        if (run.exitCode == 127 && run.output.empty()) {
            // A program that itself exits 127 without printing lands here too.
            run.outcome = VerifierRun::Outcome::NotStarted;
            run.error = argv[0] + ": cannot be run";
        }
    } else {
        // Ended by a signal that was not sent here; exitCode stays -1.
        run.outcome = VerifierRun::Outcome::Crashed;
    }
    return run;
}

}  // namespace lapida::server
