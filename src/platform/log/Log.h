#pragma once
// The game's log: four kinds, a console sink with a level, and listeners that see every entry
// (the bug reporter is one). Listeners are called on the main thread; entries written on a
// worker thread reach them through the main-thread queue.
#include <functional>
#include <string>
#include <string_view>

namespace lapida {

enum class LogKind { Info = 0, Warning = 1, Error = 2, Exception = 3 };

const char* logKindName(LogKind k);

class Log {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogKind kind)>;

    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    /// An unhandled failure; `stackTrace` empty means "capture here".
    static void exception(std::string_view message, std::string stackTrace = {});
    static void write(LogKind kind, std::string_view message, std::string stackTrace = {});

    /// Adds a listener; the returned id removes it. Listeners run in the order added.
    static int addListener(Listener fn);
    static void removeListener(int id);

    /// Console output below this kind is dropped (listeners still see everything).
    static void setConsoleLevel(LogKind minimum);
    static bool parseLevel(std::string_view text, LogKind& out);
    /// Mutes the console completely (tests).
    static void setConsoleEnabled(bool on);

    /// Error and exception entries since start (or the last reset).
    static int errorCount();
    static void resetCounts();

    /// The calling thread's stack as text, one frame a line.
    static std::string captureStackTrace(int skip = 1);
};

}  // namespace lapida
