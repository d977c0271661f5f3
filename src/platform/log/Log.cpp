/*
 * Sends log entries to two places, the console and the listeners. Log::write is the one path in:
 * it fills in a missing stack trace, counts errors, prints if the level allows, then calls
 * dispatch on the main thread or posts it there. The shared state sits in one LogState: the error
 * count and console settings are atomic, while the listener list has no lock and belongs to the
 * main thread.
 */
#include "platform/log/Log.h"

#include <cxxabi.h>
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define LAPIDA_HAVE_BACKTRACE 1
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/MainThread.h"

namespace lapida {
namespace {

struct ListenerEntry {
    int id;
    Log::Listener fn;
};

struct LogState {
    std::mutex consoleMutex;
    std::vector<ListenerEntry> listeners;
    int nextId = 1;
    std::atomic<int> errors{0};
    std::atomic<int> consoleLevel{static_cast<int>(LogKind::Info)};
    std::atomic<bool> consoleOn{true};
    bool dispatching = false;
};

// Built on first use, so logging works even from another file's static initialiser.
LogState& state() {
    static LogState s;
    return s;
}

void dispatch(LogKind kind, const std::string& message, const std::string& trace) {
    auto& s = state();
    // A listener that logs must not recurse into the listeners.
    if (s.dispatching) return;
    s.dispatching = true;
    // The copy lets a listener add or remove listeners while the loop runs; one removed now still
    // gets this entry.
    auto copy = s.listeners;
    for (auto& l : copy) {
        // An exception is swallowed here so that the remaining listeners still run and
        // `dispatching` is cleared below.
        try {
            l.fn(message, trace, kind);
        } catch (...) {
        }
    }
    s.dispatching = false;
}

}  // namespace

const char* logKindName(LogKind k) {
    switch (k) {
        case LogKind::Info: return "Log";
        case LogKind::Warning: return "Warning";
        case LogKind::Error: return "Error";
        case LogKind::Exception: return "Exception";
    }
    return "Log";
}

void Log::info(std::string_view m) { write(LogKind::Info, m); }
void Log::warning(std::string_view m) { write(LogKind::Warning, m); }
void Log::error(std::string_view m) { write(LogKind::Error, m); }
void Log::exception(std::string_view m, std::string trace) { write(LogKind::Exception, m, std::move(trace)); }

void Log::write(LogKind kind, std::string_view message, std::string trace) {
    auto& s = state();
    // The 2 drops captureStackTrace and write themselves, when neither is inlined. Info entries
    // pay for a capture too, because listeners get the trace even if the console drops the entry.
    if (trace.empty()) trace = captureStackTrace(2);
    if (kind == LogKind::Error || kind == LogKind::Exception) s.errors++;
    if (s.consoleOn && static_cast<int>(kind) >= s.consoleLevel) {
        // Keeps an exception's line and its trace together when several threads log at once.
        std::lock_guard lock(s.consoleMutex);
        std::fprintf(stderr, "[%s] %.*s\n", logKindName(kind), static_cast<int>(message.size()), message.data());
        if (kind == LogKind::Exception) std::fprintf(stderr, "%s", trace.c_str());
    }
    // A posted entry runs after this call has returned, when the caller's text may be gone, so it
    // is copied.
    std::string msg(message);
    if (isMainThread()) {
        dispatch(kind, msg, trace);
    } else {
        postToMainThread([kind, msg = std::move(msg), trace = std::move(trace)] { dispatch(kind, msg, trace); });
    }
}

int Log::addListener(Listener fn) {
    auto& s = state();
    int id = s.nextId++;
    s.listeners.push_back({id, std::move(fn)});
    return id;
}

void Log::removeListener(int id) {
    auto& l = state().listeners;
    std::erase_if(l, [id](const ListenerEntry& e) { return e.id == id; });
}

void Log::setConsoleLevel(LogKind minimum) { state().consoleLevel = static_cast<int>(minimum); }
void Log::setConsoleEnabled(bool on) { state().consoleOn = on; }

// `out` keeps its old value when the text is unknown.
bool Log::parseLevel(std::string_view t, LogKind& out) {
    if (t == "info") out = LogKind::Info;
    else if (t == "warning") out = LogKind::Warning;
    else if (t == "error") out = LogKind::Error;
    else if (t == "exception" || t == "quiet") out = LogKind::Exception;
    else return false;
    return true;
}

int Log::errorCount() { return state().errors; }
void Log::resetCounts() { state().errors = 0; }

std::string Log::captureStackTrace(int skip) {
#ifndef LAPIDA_HAVE_BACKTRACE
    (void)skip;  // the browser gives no native frames; its console shows the JavaScript stack
    return {};
#else
    void* frames[48];
    int n = backtrace(frames, 48);
    // backtrace_symbols returns one block for all the strings, or null on failure: hence the
    // single free and the test of `syms` in the loop.
    std::unique_ptr<char*, decltype(&std::free)> syms(backtrace_symbols(frames, n), &std::free);
    std::string out;
    for (int i = skip; i < n && syms; ++i) {
        std::string line = syms.get()[i];
        // Demangle "binary(_Zmangled+0x12)" into something a person can read.
        auto open = line.find('('), plus = line.find('+', open);
        // "game(_Z3foov+0x12)" becomes "foo()", losing the binary and offset. "game(+0x12)" has no
        // name between the marks and stays as it is.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            std::string mangled = line.substr(open + 1, plus - open - 1);
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                            &std::free);
            if (status == 0 && dem) line = dem.get();
        }
        out += "  at " + line + "\n";
    }
    return out;
#endif
}

}  // namespace lapida
