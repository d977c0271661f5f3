#include "platform/log/CrashHandler.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <fcntl.h>
#include <libunwind.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <typeinfo>


namespace lapida {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;

// Everything the handler reads lives in fixed buffers filled before any crash.
char gFile[4096];
char gVersion[128];
char gUser[256];
std::atomic<bool> gInstalled{false};
std::atomic<bool> gWritten{false};  // one record per process, whichever path comes first
alignas(16) char gAltStack[256 * 1024];  // roomy: sanitizer builds use more stack
std::terminate_handler gPreviousTerminate = nullptr;

void copyText(char* out, std::size_t size, std::string_view in) {
    std::size_t n = std::min(in.size(), size - 1);
    std::memcpy(out, in.data(), n);
    out[n] = '\0';
}

// Async-signal-safe output: write(2) and hand-made number formatting only.
struct Out {
    int fd;
    void text(const char* s) const {
        std::size_t n = std::strlen(s);
        while (n > 0) {
            ssize_t w = ::write(fd, s, n);
            if (w <= 0) return;
            s += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    void number(unsigned long long v, unsigned base) const {
        char buf[32];
        int i = 31;
        buf[i] = '\0';
        do {
            buf[--i] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v && i > 0);
        text(buf + i);
    }
    // A line of text without newlines (a name or message must not break the format).
    void line(const char* key, const char* value) const {
        text(key);
        text(" ");
        char one[2] = {0, 0};
        for (const char* p = value; *p; ++p) {
            one[0] = (*p == '\n' || *p == '\r') ? ' ' : *p;
            text(one);
        }
        text("\n");
    }
};

const char* signalText(int sig) {
    switch (sig) {
        case SIGSEGV: return "Fatal signal SIGSEGV (segmentation fault)";
        case SIGBUS: return "Fatal signal SIGBUS (bus error)";
        case SIGFPE: return "Fatal signal SIGFPE (arithmetic fault)";
        case SIGILL: return "Fatal signal SIGILL (illegal instruction)";
        case SIGABRT: return "Fatal signal SIGABRT (abort)";
    }
    return "Fatal signal";
}

// Frames from the caller of this function outwards: "0x<ip> <symbol>+0x<offset>".
void writeFrames(const Out& out, int skip) {
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0) return;
    char name[512];
    for (int i = 0; i < kMaxFrames + skip && unw_step(&cursor) > 0; ++i) {
        if (i < skip) continue;
        unw_word_t ip = 0, offset = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        out.text("0x");
        out.number(ip, 16);
        if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) {
            out.text(" ");
            out.text(name);
            out.text("+0x");
            out.number(offset, 16);
        }
        out.text("\n");
    }
}

void writeHeader(const Out& out, const char* message) {
    out.text(CrashHandler::kFormat);
    out.text("\ntime ");
    out.number(static_cast<unsigned long long>(::time(nullptr)), 10);
    out.text("\n");
    out.line("version", gVersion);
    out.line("user", gUser);
    out.line("message", message);
    out.text("trace\n");
}

void onFatalSignal(int sig) {
    if (!gWritten.exchange(true)) {
        int fd = ::open(gFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Out out{fd};
            writeHeader(out, signalText(sig));
            writeFrames(out, 0);
            ::fsync(fd);
            ::close(fd);
        }
    }
    // End the way the signal would have ended the process (and leave a core if enabled).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void onTerminate() {
    // Not inside a signal: ordinary calls are fine here.
    if (!gWritten.exchange(true)) {
        std::string message = "Uncaught exception";
        if (std::exception_ptr ep = std::current_exception()) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                int status = 0;
                std::unique_ptr<char, decltype(&std::free)> type(
                    abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
                message += std::string(": ") + (status == 0 && type ? type.get() : typeid(e).name()) + ": " + e.what();
            } catch (...) {
                message += " of an unknown type";
            }
        } else {
            message = "std::terminate called without an exception";
        }
        int fd = ::open(gFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Out out{fd};
            writeHeader(out, message.c_str());
            writeFrames(out, 0);
            ::fsync(fd);
            ::close(fd);
        }
    }
    std::abort();
}

}  // namespace

void CrashHandler::install(const std::filesystem::path& file) {
    copyText(gFile, sizeof gFile, file.string());
    if (gInstalled.exchange(true)) return;
    // Walk once now, so libunwind's first-use set-up never happens inside a handler.
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        writeFrames(Out{devnull}, 0);
        ::close(devnull);
    }
    // A stack overflow leaves no stack to run on: the handler gets its own.
    stack_t ss{};
    ss.ss_sp = gAltStack;
    ss.ss_size = sizeof gAltStack;
    ::sigaltstack(&ss, nullptr);
    for (int sig : kSignals) {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_ONSTACK;
        ::sigaction(sig, &sa, nullptr);
    }
    gPreviousTerminate = std::set_terminate(onTerminate);
}

void CrashHandler::setContext(std::string_view version, std::string_view userId) {
    copyText(gVersion, sizeof gVersion, version);
    copyText(gUser, sizeof gUser, userId);
}

}  // namespace lapida
