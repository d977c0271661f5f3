#pragma once
// The game's error reports: every error and exception logged anywhere becomes a record (version,
// player name, kind, message, the start of the stack trace, UTC time) that is posted as JSON to
// the bug-report collector. The single instance lives on an object that survives scene loads.
//
// What it guarantees beyond a plain post per error:
//  - one post at a time; records logged meanwhile go together in the next post, right after;
//  - a failed post is retried with capped, jittered backoff (1 s up to 5 min, Retry-After
//    honoured on 429 and 503), driven from update(), so nothing waits inside a frame;
//  - a successful post removes exactly the records it carried;
//  - at most kMaxRecords are kept (oldest dropped first); the next post carries one more record
//    saying how many were dropped;
//  - the records not yet delivered are kept in their own file in the data folder, so they go out
//    at the next launch, together with the record of a crash (platform/log/CrashHandler.h);
//  - secrets are masked (platform/log/SecretMask.h) before a record is made;
//  - an error logged during a run carries the run's replay up to the end of that frame (the
//    first error of a run and up to kReplaysPerRun - 1 more with other messages; the record
//    waits the few frames it takes to pack), so the fault can be played again exactly. A
//    replay over kMaxReplayBytes, one given way to keep the waiting replays within
//    kMaxPendingReplayBytes, one the collector refuses and one that does not come are left out
//    with a note saying so; the record still goes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/log/Log.h"
#include "platform/net/Backoff.h"
#include "platform/net/HttpClient.h"

namespace lapida {

class BugReporter : public Component {
public:
    /// One record; the members are the JSON member names, in this order.
    struct LogStruct {
        std::string Version;
        std::string UserId;
        std::string Type;
        std::string Message;
        std::string StackTrace;
        std::string Date;
        std::string Replay{};      // base64 of the run's replay; sent only when there is one
        std::string ReplayNote{};  // why a record of a run has none; sent only when there is one
        bool operator==(const LogStruct&) const = default;
    };
    struct LogList {
        std::vector<LogStruct> Logs;
    };

    static BugReporter* bugReporter;

    static constexpr std::size_t kMaxRecords = 300;          // kept while posts fail
    static constexpr std::size_t kMaxPostBytes = 128 * 1024;  // under the collector's body limit
    static constexpr std::size_t kStackTraceChars = 250;
    static constexpr std::size_t kMaxReplayBytes = 256 * 1024;  // the collector's own cap
    static constexpr std::size_t kMaxPendingReplayBytes = 1024 * 1024;
    static constexpr std::size_t kReplaysPerRun = 3;
    // A run's replay that has not come by then is not waited for.
    static constexpr double kReplayWaitSeconds = 10;
    static constexpr double kTimeoutSeconds = 60;
    static constexpr long kMaxRedirects = 50;
    /// The local settings key that overrides the collector's address.
    static constexpr const char* kEndpointSetting = "bugReports.endpoint";
    static constexpr const char* kPendingFileName = "bug-reports.json";
    static constexpr const char* kCrashFileName = "crash-report.txt";

    std::string _userId;
    std::string _version;
    LogList _logs;

    void awake() override;
    void update() override;
    void onDestroy() override;

    /// The log handler: errors and exceptions become records; everything else is ignored.
    void OnLog(const std::string& condition, const std::string& stackTrace, LogKind type);
    /// Sends the current list now (after the post in flight, if any), skipping a backoff wait.
    void SendError();

    /// Where records are posted; empty: nowhere yet (they are kept).
    const std::string& endpoint() const { return endpoint_; }
    void setEndpoint(std::string url) { endpoint_ = std::move(url); }

    /// Records delivered in this launch (a "dropped" notice counts as one).
    std::size_t sent() const { return sent_; }
    std::size_t pending() const { return _logs.Logs.size(); }
    /// Records waiting for their run's replay before they can be posted.
    std::size_t awaitingReplay() const { return awaiting_.size(); }
    std::size_t dropped() const { return dropped_; }
    bool posting() const { return inFlight_; }
    /// Seconds (engine real time) before the next attempt may start; 0 when it may start now.
    double retryIn() const;

    /// "dd/MM/yyyy H:mm:ss" in UTC.
    static std::string dateText(std::int64_t utcSeconds);
    /// The report body: {"Logs":[{"Version":...,"Date":...}, ...]}.
    static std::string serialize(const LogList& list);
    /// The first `chars` characters (code points) of UTF-8 `text`.
    static std::string firstChars(const std::string& text, std::size_t chars);

private:
    void ErrorSender();
    void answered(const net::HttpResponse& r);
    void append(LogStruct record);
    void loadPending();
    void savePending();
    LogStruct droppedNotice() const;
    bool wantsRunReplay(LogStruct& record);
    void attachReplay(std::uint64_t id, const std::string& replay, const std::string& noteWhenNone);
    bool stripReplays(std::uint64_t until, const std::string& why);

    std::filesystem::path pendingFile_;
    std::string endpoint_;
    std::vector<std::uint64_t> ids_;  // one per record of _logs, increasing
    std::map<std::uint64_t, double> awaiting_;  // record id → when its run's replay was asked for
    std::uint64_t replayRun_ = 0;               // the run the replays below were given for
    std::set<std::string> replayMessages_;
    std::uint64_t nextId_ = 1;
    std::size_t dropped_ = 0;
    std::size_t sent_ = 0;
    int listener_ = 0;
    bool primary_ = false;

    bool inFlight_ = false;
    std::uint64_t carriedUntil_ = 0;  // last record id in the post in flight
    std::size_t carriedRecords_ = 0;
    std::size_t carriedDropped_ = 0;  // the dropped count its notice reported

    net::Backoff backoff_{net::BackoffOptions{.first = 1, .cap = 300}};
    double nextAttemptAt_ = 0;  // engine real time
    bool dirty_ = false;
    double lastSave_ = -1e9;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lapida
