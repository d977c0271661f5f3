#pragma once
// The operator's view of the stored bug reports: reports of one fault grouped under one
// fingerprint (the type, the message with numbers and ids masked, the first frames of the
// trace), newest group first. `lapida-server reports` prints them as a table or as JSON.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "server/Storage.h"

namespace lapida::server {

struct ReportGroup {
    std::string fingerprint;          // 12 hex digits
    std::string type;                 // "Error", "Exception"
    std::string pattern;              // the message as grouped (numbers and ids masked)
    std::vector<std::string> frames;  // the frames the group shares
    std::size_t count = 0;
    std::int64_t firstSeenMs = 0;  // by the server's clock, when the report arrived
    std::int64_t lastSeenMs = 0;
    std::vector<std::string> versions;  // sorted
    StoredBugReport sample;             // the newest report of the group
    std::vector<std::int64_t> replayIds;  // the group's reports that carry a replay, newest first
};

/// The message of a report with what varies between reports of one fault masked: hex numbers
/// ("0x?"), ids (runs of 8 or more letters and digits holding 2 or more digits, or all hex:
/// "<id>") and other numbers ("#").
std::string reportPattern(const std::string& message);
/// The first three frames of a trace that are not the log's own, with addresses, offsets and
/// numbers masked.
std::vector<std::string> reportFrames(const std::string& stackTrace);
std::string reportFingerprint(const BugReportRecord& r);

/// Groups `reports`; the group seen last comes first.
std::vector<ReportGroup> groupReports(const std::vector<StoredBugReport>& reports);

/// "2026-12-25", "2026-12-25T09:30", "2026-12-25T09:30:00Z" (UTC) → ms since the epoch.
std::optional<std::int64_t> parseReportDate(const std::string& text);

struct ReportsQuery {
    std::string db;
    std::optional<std::string> since;
    std::optional<std::string> version;
    bool json = false;
    std::optional<std::int64_t> replayId{};  // extract this report's replay ...
    std::string out{};                       // ... into this new file (never written over)
};

/// `lapida-server reports`: answers the exit code (0; 2 for a bad date or --replay without
/// --out; 1 when the database cannot be read, the report has no replay or the file cannot be
/// made).
int runReportsCommand(const ReportsQuery& query, std::ostream& out, std::ostream& err);

}  // namespace lapida::server
