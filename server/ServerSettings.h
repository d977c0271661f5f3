#pragma once
// Everything an operator can set for lapida-server, with the defaults it runs on. Read from the
// JSON file given with --config; unknown keys are refused so a typo is not silently ignored.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace lapida::server {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RateLimitSettings {
    bool enabled = true;
    double requestsPerSecond = 30;  // per client, for every call but the logins
    double burst = 120;
    double loginsPerMinute = 12;  // logins and dev sign-ins, per client
    double loginBurst = 6;
};

// What the bug-report collector keeps: each client's posts are rate-limited on their own budget,
// and old or surplus reports are deleted (checked at most once a minute).
struct BugReportSettings {
    double postsPerMinute = 30;  // per client
    double burst = 10;
    int retentionDays = 90;         // 0: kept whatever their age
    std::size_t maxStored = 100'000;  // 0: no cap on the rows kept
    std::size_t maxReplayBytes = 256 * 1024;  // a report's replay (the file, before base64)
    std::size_t maxBodyBytes = 1024 * 1024;   // a post (room for a replay in base64)
};

// Run records carry the run's replay; a verifier plays it back out of the request path before
// the record reaches the statistics. The limits bound what one record can cost the server.
struct RecordCheckSettings {
    std::string verifier;  // the lapida-verify program; empty: records wait, pending, for one
    bool acceptWithoutReplay = false;         // true: a record with no replay is applied unchecked
    std::size_t maxReplayBytes = 1024 * 1024;  // the replay itself, before base64 (an hour of play)
    std::size_t maxReplayFrames = 60 * 60 * 60;  // an hour at 60 frames a second
    int workers = 0;                             // verifier processes at once; 0: min(cores, 2)
    std::size_t maxQueued = 256;  // records held in memory for the workers; more wait in storage
    int timeoutSeconds =
        300;  // one check's wall-clock limit (an hour of replay: about 2 min a core)
    int sweepSeconds = 30;        // how often storage is searched for records left pending
};

struct ServerSettings {
    std::string titleId = "LAPIDA";  // the audience every server auth code must carry
    bool devSignIn = false;          // POST /v1/dev/sign-in for the Google stand-in
    std::string authCodeKey;         // raw key bytes (config: "authCodeKey" as hex)
    std::string authCodeKeyFile;     // where a generated key is kept when none is configured
    std::int64_t sessionLifetimeSeconds = 24 * 3600;
    std::int64_t authCodeLifetimeSeconds = 300;
    RateLimitSettings rateLimit;
    int threads = 0;                     // request worker threads; 0: one per core
    int ioThreads = 1;                   // threads reading and writing the connections
    int keepAliveSeconds = 5;            // an idle connection is closed after this
    int requestHeadTimeoutSeconds = 10;  // first byte of a request to its whole head
    int requestBodyTimeoutSeconds = 30;  // whole head to whole body
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaderCount = 64;
    std::size_t maxConnections = 10'000;        // open connections in all
    std::size_t maxConnectionsPerClient = 256;  // per client address (IPv6: per /64)
    std::vector<std::string> trustedProxies;    // addresses or blocks whose X-Forwarded-For counts
    bool accessLog = true;  // one line per request: method, route, status, client address
    bool accessLogJson = false;  // config "accessLog": "json": JSON lines with time and duration
    bool metrics = false;        // GET /metrics (Prometheus text format) on the main port
    std::string metricsListen;   // "HOST:PORT": serve /metrics there instead (lapida-server)
    BugReportSettings bugReports;
    RecordCheckSettings records;
    std::size_t maxBodyBytes = 256 * 1024;
    std::size_t maxUserDataKeys = 64;  // keys a player may hold
    std::size_t maxUserDataKeysPerUpdate = 32;
    std::size_t maxUserDataKeyChars = 64;
    std::size_t maxUserDataValueChars = 8192;
};

/// Reads the JSON object in `file` over `base`. Throws ConfigError naming the problem.
ServerSettings loadSettingsFile(const std::filesystem::path& file, ServerSettings base = {});

/// Fills `settings.authCodeKey` when it is empty: from `authCodeKeyFile` (or `defaultKeyFile`
/// when that is empty too), creating the file with a fresh random 256-bit key, readable by its
/// owner only, when it does not exist. Throws ConfigError when the file cannot be used.
void resolveAuthCodeKey(ServerSettings& settings, const std::filesystem::path& defaultKeyFile);

}  // namespace lapida::server
