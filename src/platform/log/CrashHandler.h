#pragma once
// The last record of a process that dies: a fatal signal (segmentation fault, bus error,
// arithmetic fault, illegal instruction, abort) or an exception nobody caught. The handler writes
// the record to a file with async-signal-safe calls only (the stack is walked by libunwind, which
// is safe inside a handler; names are demangled later), then lets the process end as it would
// have. The next launch reads the file with take() and hands the record on (the bug reporter
// posts it).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lapida {

struct CrashRecord {
    std::string version;
    std::string userId;
    std::string message;     // "Fatal signal SIGSEGV (segmentation fault)", "Uncaught exception: ..."
    std::string stackTrace;  // one frame a line, demangled
    std::int64_t utcSeconds = 0;
};

class CrashHandler {
public:
    /// The first line of a record file.
    static constexpr const char* kFormat = "lapida-crash 1";

    /// Installs the handlers (once per process; a later call only moves the file). The record
    /// goes to `file`.
    static void install(const std::filesystem::path& file);
    /// What the record will say about the build and the player (kept in fixed buffers, so the
    /// handler reads them without allocating). Longer texts are cut.
    static void setContext(std::string_view version, std::string_view userId);
    /// The record a crash left in `file`, which is removed; nothing when there is none. A file
    /// cut short by the crash still gives what it holds.
    static std::optional<CrashRecord> take(const std::filesystem::path& file);
};

}  // namespace lapida
