/*
 * Turns the text a crash left on disk back into a CrashRecord. take() reads the whole file,
 * deletes it, checks the format line, then fills the record from "key value" lines until "trace";
 * from there each non-empty line passes through demangleFrame.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/log/CrashHandler.h"
#include "platform/log/Log.h"
#include "platform/settings/AtomicFile.h"

// Reading a crash record back, on every platform (the web build writes none but reads the same).
namespace lapida {
namespace {

std::string demangleFrame(const std::string& line) {
    // "0x55d0c2 _ZN6lapida3fooEv+0x1a" → "  at lapida::foo()+0x1a (0x55d0c2)"
    auto space = line.find(' ');
    // The writer leaves the symbol out when it finds none, so such a line is an address alone.
    if (space == std::string::npos) return "  at " + line + "\n";
    std::string ip = line.substr(0, space), sym = line.substr(space + 1);
    std::string offset;
    if (auto plus = sym.rfind("+0x"); plus != std::string::npos) {
        offset = sym.substr(plus);
        sym.resize(plus);
    }
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(sym.c_str(), nullptr, nullptr, &status),
                                                    &std::free);
    // A name that is not mangled, such as "main", fails to demangle and stays as written.
    if (status == 0 && dem) sym = dem.get();
    return "  at " + sym + offset + " (" + ip + ")\n";
}

}  // namespace

std::optional<CrashRecord> CrashHandler::take(const std::filesystem::path& file) {
    auto content = readWholeFile(file);
    if (!content) return std::nullopt;
    std::error_code ec;
    // Removed before parsing, so a damaged record is not met again at the next launch; a failed
    // removal is ignored.
    std::filesystem::remove(file, ec);
    std::istringstream in(*content);
    std::string line;
    if (!std::getline(in, line) || line != CrashHandler::kFormat) {
        Log::warning("crash record " + file.string() + " is not one; removed");
        return std::nullopt;
    }
    CrashRecord r;
    bool trace = false;
    while (std::getline(in, line)) {
        if (trace) {
            if (!line.empty()) r.stackTrace += demangleFrame(line);
            continue;
        }
        auto space = line.find(' ');
        // A line with no space becomes a key with an empty value, which is how "trace" is
        // recognised.
        std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "time") r.utcSeconds = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "version") r.version = value;
        else if (key == "user") r.userId = value;
        else if (key == "message") r.message = value;
        else if (key == "trace") trace = true;
    }
    if (r.message.empty()) r.message = "Fatal crash (the record was cut short)";
    return r;
}

}  // namespace lapida
