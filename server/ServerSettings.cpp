/*
 * Reads the server's JSON configuration over a set of starting values, and provides the key for
 * auth codes. loadSettingsFile refuses unknown keys, wrong types and values out of range with a
 * ConfigError that names the place, and returns the merged settings. resolveAuthCodeKey runs after
 * it, since it keeps a key that is already set and otherwise reads one from a file, making that
 * file when it is missing. Keys are hex text in files and raw bytes in memory.
 */
#include "server/ServerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "server/ClientAddress.h"
#include "server/Crypto.h"

namespace lapida::server {

namespace {

using nlohmann::json;

// A missing key leaves `out` as it was, which is how the starting values survive a file that does
// not mention them. The library's type error becomes a ConfigError with the section and the key,
// so the operator can find the entry.
template <class T>
void read(const json& obj, const char* key, T& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    try {
        out = it->get<T>();
    } catch (const json::exception&) {
        throw ConfigError(where + ": '" + key + "' has the wrong type");
    }
}

void readNumber(const json& obj, const char* key, double& out, const std::string& where) {
    read(obj, key, out, where);
    // The range is checked when the key is present, so a value that comes from the starting
    // settings is not refused here. Zero is refused along with negative numbers.
    if (obj.contains(key) && !(out > 0))
        throw ConfigError(where + ": '" + key + "' must be positive");
}

// Stops a misspelled key from being passed over in silence while its setting keeps the old value.
// The lists given by the callers must therefore grow with each new setting: a key that is read but
// not listed makes the whole file fail.
void refuseUnknown(const json& obj, std::initializer_list<const char*> known,
                   const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) throw ConfigError(where + ": unknown setting '" + it.key() + "'");
    }
}

}  // namespace

// The settings come in by value and are returned, so a ConfigError halfway through leaves the
// caller's own copy unchanged.
ServerSettings loadSettingsFile(const std::filesystem::path& file, ServerSettings s) {
    std::ifstream in(file);
    if (!in) throw ConfigError("cannot read the configuration file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value, which the check below
    // reports together with valid JSON that is not an object, such as a list.
    json j = json::parse(text.str(), nullptr, false);
    std::string where = file.string();
    if (j.is_discarded() || !j.is_object()) throw ConfigError(where + ": not a JSON object");
    refuseUnknown(j,
                  {"titleId",
                   "devSignIn",
                   "authCodeKey",
                   "authCodeKeyFile",
                   "sessionLifetimeSeconds",
                   "authCodeLifetimeSeconds",
                   "rateLimit",
                   "threads",
                   "ioThreads",
                   "keepAliveSeconds",
                   "requestHeadTimeoutSeconds",
                   "requestBodyTimeoutSeconds",
                   "maxHeaderBytes",
                   "maxHeaderCount",
                   "maxConnections",
                   "maxConnectionsPerClient",
                   "trustedProxies",
                   "accessLog",
                   "metrics",
                   "metricsListen",
                   "bugReports",
                   "records",
                   "maxBodyBytes",
                   "maxUserDataKeys",
                   "maxUserDataKeysPerUpdate",
                   "maxUserDataKeyChars",
                   "maxUserDataValueChars"},
                  where);
    read(j, "titleId", s.titleId, where);
    read(j, "devSignIn", s.devSignIn, where);
    // The key is read into a local text first, so s.authCodeKey changes only after the hex has
    // been decoded and measured. Two digits make one byte, so 64 digits give the 32 bytes
    // required; an empty text counts as not set.
    std::string keyHex;
    read(j, "authCodeKey", keyHex, where);
    if (!keyHex.empty()) {
        std::string key;
        if (!hexDecode(keyHex, key) || key.size() < 32) {
            throw ConfigError(where + ": 'authCodeKey' must be at least 64 hex digits (256 bits)");
        }
        s.authCodeKey = key;
    }
    // Just the path is taken here; resolveAuthCodeKey opens the file, and does so only when no key
    // was given directly.
    read(j, "authCodeKeyFile", s.authCodeKeyFile, where);
    read(j, "sessionLifetimeSeconds", s.sessionLifetimeSeconds, where);
    read(j, "authCodeLifetimeSeconds", s.authCodeLifetimeSeconds, where);
    read(j, "threads", s.threads, where);
    read(j, "ioThreads", s.ioThreads, where);
    read(j, "keepAliveSeconds", s.keepAliveSeconds, where);
    read(j, "requestHeadTimeoutSeconds", s.requestHeadTimeoutSeconds, where);
    read(j, "requestBodyTimeoutSeconds", s.requestBodyTimeoutSeconds, where);
    read(j, "maxHeaderBytes", s.maxHeaderBytes, where);
    read(j, "maxHeaderCount", s.maxHeaderCount, where);
    read(j, "maxConnections", s.maxConnections, where);
    read(j, "maxConnectionsPerClient", s.maxConnectionsPerClient, where);
    // A list in the file replaces the starting one as a whole. The loop below checks the result,
    // so a bad entry in the starting list fails too, even when the file has no such key.
    read(j, "trustedProxies", s.trustedProxies, where);
    for (const auto& p : s.trustedProxies) {
        if (!AddressBlock::parse(p))
            throw ConfigError(where + ": 'trustedProxies': not an address or block: " + p);
    }
    // One setting feeds two fields, so it cannot go through read(). "json" turns the log on in
    // JSON form and "text" turns it on as plain text, while true or false leaves the form as it
    // was.
    if (auto it = j.find("accessLog"); it != j.end()) {
        if (it->is_boolean()) {
            s.accessLog = it->get<bool>();
        } else if (it->is_string() && (*it == "text" || *it == "json")) {
            s.accessLog = true;
            s.accessLogJson = *it == "json";
        } else {
            throw ConfigError(where + ": 'accessLog' must be true, false, \"text\" or \"json\"");
        }
    }
    read(j, "metrics", s.metrics, where);
    read(j, "metricsListen", s.metricsListen, where);
    if (!s.metricsListen.empty()) s.metrics = true;  // an address for the page asks for it
    if (auto it = j.find("bugReports"); it != j.end()) {
        if (!it->is_object()) throw ConfigError(where + ": 'bugReports' must be an object");
        std::string bw = where + ": bugReports";
        refuseUnknown(*it,
                      {"postsPerMinute", "burst", "retentionDays", "maxStored", "maxReplayBytes",
                       "maxBodyBytes"},
                      bw);
        readNumber(*it, "postsPerMinute", s.bugReports.postsPerMinute, bw);
        readNumber(*it, "burst", s.bugReports.burst, bw);
        read(*it, "retentionDays", s.bugReports.retentionDays, bw);
        read(*it, "maxStored", s.bugReports.maxStored, bw);
        read(*it, "maxReplayBytes", s.bugReports.maxReplayBytes, bw);
        read(*it, "maxBodyBytes", s.bugReports.maxBodyBytes, bw);
        // These limits are checked inside the section's block, after its keys are merged, so a
        // configuration without "bugReports" does not reach them.
        if (s.bugReports.maxBodyBytes < 1024)
            throw ConfigError(bw + ": 'maxBodyBytes' must be at least 1024");
        // 64 MiB is 67108864 bytes; that exact size is still accepted.
        if (s.bugReports.maxReplayBytes > 64 * 1024 * 1024)
            throw ConfigError(bw + ": 'maxReplayBytes' must be at most 64 MiB");
        if (s.bugReports.retentionDays < 0 || s.bugReports.retentionDays > 36500)
            throw ConfigError(bw + ": 'retentionDays' must be 0 to 36500");
    }
    if (auto it = j.find("records"); it != j.end()) {
        if (!it->is_object()) throw ConfigError(where + ": 'records' must be an object");
        std::string rw = where + ": records";
        refuseUnknown(*it,
                      {"verifier", "acceptWithoutReplay", "maxReplayBytes", "maxReplayFrames",
                       "workers", "maxQueued", "timeoutSeconds", "sweepSeconds"},
                      rw);
        // A reference, so the reads below write straight into the settings that are returned.
        RecordCheckSettings& r = s.records;
        read(*it, "verifier", r.verifier, rw);
        read(*it, "acceptWithoutReplay", r.acceptWithoutReplay, rw);
        read(*it, "maxReplayBytes", r.maxReplayBytes, rw);
        read(*it, "maxReplayFrames", r.maxReplayFrames, rw);
        read(*it, "workers", r.workers, rw);
        read(*it, "maxQueued", r.maxQueued, rw);
        read(*it, "timeoutSeconds", r.timeoutSeconds, rw);
        read(*it, "sweepSeconds", r.sweepSeconds, rw);
        if (r.maxReplayBytes < 64 || r.maxReplayFrames < 60)
            throw ConfigError(rw + ": replay limits must allow 64 bytes and 60 frames");
        // 0 is a valid number of workers here, unlike `maxQueued` and the two times below, which
        // must be at least 1.
        if (r.workers < 0 || r.workers > 256)
            throw ConfigError(rw + ": 'workers' must be 0 to 256");
        if (r.maxQueued < 1) throw ConfigError(rw + ": 'maxQueued' must be at least 1");
        if (r.timeoutSeconds < 1 || r.sweepSeconds < 1)
            throw ConfigError(rw + ": 'timeoutSeconds' and 'sweepSeconds' must be at least 1");
    }
    read(j, "maxBodyBytes", s.maxBodyBytes, where);
    read(j, "maxUserDataKeys", s.maxUserDataKeys, where);
    read(j, "maxUserDataKeysPerUpdate", s.maxUserDataKeysPerUpdate, where);
    read(j, "maxUserDataKeyChars", s.maxUserDataKeyChars, where);
    read(j, "maxUserDataValueChars", s.maxUserDataValueChars, where);
    // From here to the body size, the checks look at the merged values whether or not the file
    // named them, so starting values out of range are refused as well.
    if (s.titleId.empty()) throw ConfigError(where + ": 'titleId' must not be empty");
    if (s.sessionLifetimeSeconds <= 0 || s.authCodeLifetimeSeconds <= 0) {
        throw ConfigError(where + ": lifetimes must be positive");
    }
    if (s.threads < 0 || s.threads > 256) throw ConfigError(where + ": 'threads' must be 0 to 256");
    if (s.ioThreads < 1 || s.ioThreads > 64)
        throw ConfigError(where + ": 'ioThreads' must be 1 to 64");
    if (s.requestHeadTimeoutSeconds < 1 || s.requestBodyTimeoutSeconds < 1)
        throw ConfigError(where + ": request time-outs must be at least 1 s");
    if (s.maxHeaderBytes < 1024 || s.maxHeaderCount < 8)
        throw ConfigError(where + ": header limits must allow 1024 bytes and 8 fields");
    if (s.maxConnections < 1 || s.maxConnectionsPerClient < 1)
        throw ConfigError(where + ": connection caps must be at least 1");
    // 0 is accepted here, while the request time-outs above must be at least one second.
    if (s.keepAliveSeconds < 0 || s.keepAliveSeconds > 300) {
        throw ConfigError(where + ": 'keepAliveSeconds' must be 0 to 300");
    }
    if (s.maxBodyBytes < 1024) throw ConfigError(where + ": 'maxBodyBytes' must be at least 1024");
    // Rates of zero are refused even when "enabled" is false, so limiting is switched off with
    // "enabled" and not by setting a rate to 0.
    if (auto it = j.find("rateLimit"); it != j.end()) {
        if (!it->is_object()) throw ConfigError(where + ": 'rateLimit' must be an object");
        std::string rw = where + ": rateLimit";
        refuseUnknown(
            *it, {"enabled", "requestsPerSecond", "burst", "loginsPerMinute", "loginBurst"}, rw);
        read(*it, "enabled", s.rateLimit.enabled, rw);
        readNumber(*it, "requestsPerSecond", s.rateLimit.requestsPerSecond, rw);
        readNumber(*it, "burst", s.rateLimit.burst, rw);
        readNumber(*it, "loginsPerMinute", s.rateLimit.loginsPerMinute, rw);
        readNumber(*it, "loginBurst", s.rateLimit.loginBurst, rw);
    }
    return s;
}

// Leaves s.authCodeKey holding at least 32 raw bytes, or throws ConfigError. Servers that share
// one key file end up with the same key.
void resolveAuthCodeKey(ServerSettings& s, const std::filesystem::path& defaultKeyFile) {
    if (!s.authCodeKey.empty()) return;
    // The configured path wins over the default. With both empty there is nowhere to keep a key,
    // and going on with one held in memory alone would give a different key after each restart.
    std::filesystem::path file =
        s.authCodeKeyFile.empty() ? defaultKeyFile : std::filesystem::path(s.authCodeKeyFile);
    if (file.empty()) throw ConfigError("no auth code key configured and no place to keep one");
    // The loop repeats only while the file exists but is still empty: up to 40 waits of 50 ms,
    // about 2 seconds. After that the empty text falls through to the length check and is refused.
    for (int attempt = 0;; ++attempt) {
        std::ifstream in(file);
        // A missing file is the normal first start: leaving the loop leads to the code that
        // creates it.
        if (!in) break;
        // Reading with >> stops at white space, so the newline written after the key does not
        // reach hexDecode.
        std::string hex;
        in >> hex;
        if (hex.empty() && attempt < 40) {
            // Another server made the file a moment ago and is still writing it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        std::string key;
        // A file with unusable content is refused and not replaced, since a new key written over
        // it would differ from the one other servers may already hold.
        if (!hexDecode(hex, key) || key.size() < 32) {
            throw ConfigError("the auth code key file " + file.string() +
                              " does not hold a 256-bit hex key");
        }
        s.authCodeKey = key;
        return;
    }
    // A failure to make the directory is not reported here; the open below then fails and throws.
    // A bare file name has no parent, and create_directories is not called for it.
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // 32 random bytes become 64 hex digits and a newline, 65 bytes in all, which just meets the
    // minimum length checked when the file is read back.
    std::string key = randomBytes(32);
    std::string text = hexEncode(key) + "\n";
    // O_EXCL: when two servers start at once, one writes and the other reads what it wrote.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            resolveAuthCodeKey(s, file);
            return;
        }
        throw ConfigError("cannot create the auth code key file " + file.string());
    }
    // A short write counts as a failure. fsync comes before the key is used, so that a crash soon
    // afterwards does not lose a key the server has already worked with.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw ConfigError("cannot write the auth code key file " + file.string());
    // Set last, so the key enters the settings only once it is stored on disk.
    s.authCodeKey = key;
}

}  // namespace lapida::server
