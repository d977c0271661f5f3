/*
 * Sorts stored bug reports into groups, one per fault, and prints them as a table or JSON, or
 * copies one report's replay into a new file. runReportsCommand picks the path: a replay id goes
 * to extractReplay; otherwise the reports are read from storage by date and version and handed to
 * groupReports. Grouping rests on a fingerprint of the type, the masked message and the first
 * masked frames, so the masking rules decide which reports count as the same fault. A change to
 * those rules changes the fingerprints of reports already stored.
 */
#include "server/Reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "replay/Replay.h"
#include "server/Crypto.h"

namespace lapida::server {
namespace {

// Hyphen and underscore belong to a token, so a UUID is masked as one id and not as five pieces.
// The cast is needed because isalnum is undefined for negative char values, which bytes of UTF-8
// text can be.
bool isIdChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The tests run from the most specific to the least. "0x7ffe" becomes "0x?"; "ab12cd34" (8
// characters, 4 digits) becomes the id mark; "wave12" is too short for an id and becomes "wave#".
// "deadbeef" is all hex but holds no digit, so it is kept as a word.
std::string maskToken(const std::string& t) {
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') &&
        std::all_of(t.begin() + 2, t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return "0x?";
    auto digits = std::count_if(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    bool hex = std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (t.size() >= 8 && (digits >= 2 || (hex && digits >= 1))) return "<id>";
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i]))) {
            // A run of digits gives one mark whatever its length, so 9 and 1250 both become "#"
            // and fall in the same group.
            if (out.empty() || out.back() != '#') out.push_back('#');
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

std::string isoTime(std::int64_t ms) {
    // Milliseconds are dropped: 1999 prints as 1970-01-01T00:00:01Z. The text is 20 characters for
    // four-digit years, which leaves a gap in the 22-wide table columns.
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// `max` counts bytes and must be at least 3, or the subtraction wraps around. With 10,
// "InvalidState" becomes "Invalid...", which is 10 characters again.
std::string oneLine(std::string s, std::size_t max) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (s.size() > max) s = s.substr(0, max - 3) + "...";
    return s;
}

// The ordered type writes the keys in the order they are set here. playerId, replayBytes and
// replayNote are left out when the report has none, so a reader of the JSON has to treat them as
// optional.
nlohmann::ordered_json sampleJson(const StoredBugReport& s) {
    nlohmann::ordered_json j;
    j["Version"] = s.record.version;
    j["UserId"] = s.record.userId;
    j["Type"] = s.record.type;
    j["Message"] = s.record.message;
    j["StackTrace"] = s.record.stackTrace;
    j["Date"] = s.record.date;
    j["receivedAt"] = isoTime(s.receivedAtMs);
    if (s.playerId) j["playerId"] = *s.playerId;
    j["id"] = s.id;
    if (s.replayBytes > 0) j["replayBytes"] = s.replayBytes;
    if (!s.record.replayNote.empty()) j["replayNote"] = s.record.replayNote;
    return j;
}

// The replay goes only where the operator says, into a file made for it: an existing file is
// never written over, and nothing from the report names the path.
int extractReplay(const ReportsQuery& q, std::ostream& out, std::ostream& err) {
    if (q.out.empty()) {
        err << "lapida-server reports: --replay ID needs --out FILE\n";
        return 2;
    }
    std::optional<std::string> bytes;
    try {
        // An empty result covers both an unknown report and one without a replay, which is why the
        // message below names both cases.
        bytes = openStorage(q.db)->bugReportReplay(*q.replayId);
    } catch (const std::exception& e) {
        err << "lapida-server reports: " << e.what() << "\n";
        return 1;
    }
    if (!bytes) {
        err << "lapida-server reports: report " << *q.replayId
            << " has no replay (or there is no such report)\n";
        return 1;
    }
    // O_CREAT with O_EXCL makes the existence check and the creation one step, so a file that
    // appears at the last moment is refused too. Mode 0600 gives access to the owner alone.
    int fd = ::open(q.out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        err << "lapida-server reports: cannot make " << q.out << ": " << std::strerror(errno)
            << (errno == EEXIST ? " (an existing file is not written over)" : "") << "\n";
        return 1;
    }
    std::size_t done = 0;
    while (done < bytes->size()) {
        // A write may take fewer bytes than asked, so each round goes on from `done`. An
        // interrupted call is tried again; another error or a write of nothing ends the loop with
        // `done` short, which the check below counts as a failure.
        ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes->size() && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write or fsync failed; the
    // other way round, the short circuit would leave the descriptor open.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        err << "lapida-server reports: writing " << q.out << " failed: " << std::strerror(errno)
            << "\n";
        ::unlink(q.out.c_str());
        return 1;
    }
    std::string why;
    // Decoding serves the summary line alone. A replay that does not decode is still extracted and
    // answered with 0, just without its scene and frame count.
    auto replay = Replay::decode(*bytes, why);
    out << "report " << *q.replayId << ": " << bytes->size() << " bytes written to " << q.out;
    if (replay) out << " (" << replay->scene << ", " << replay->frames.size() << " frames)";
    out << "; play it with: lapida --replay " << q.out << "\n";
    return 0;
}

}  // namespace

// Splits the message into tokens of id characters and masks each one, copying all other characters
// as they are. "Timeout after 350 ms at 0x7ffe10" becomes "Timeout after # ms at 0x?".
std::string reportPattern(const std::string& message) {
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        if (!isIdChar(message[i])) {
            out.push_back(message[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < message.size() && isIdChar(message[end])) ++end;
        out += maskToken(message.substr(i, end - i));
        i = end;
    }
    return out;
}

std::vector<std::string> reportFrames(const std::string& stackTrace) {
    std::vector<std::string> frames;
    std::istringstream in(stackTrace);
    std::string line;
    // The limit counts kept frames, not lines read: blank lines and the log's own frames are
    // passed over without using up one of the three.
    while (frames.size() < 3 && std::getline(in, line)) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line.rfind("at ", 0) == 0) line = line.substr(3);
        // Every error passes through the log: its own frames say nothing about the fault.
        if (line.find("lapida::Log::") != std::string::npos) continue;
        frames.push_back(reportPattern(line));
    }
    return frames;
}

// The version and the user are not part of the key, so one fault seen in several versions stays
// one group. The 0x1f separator keeps the parts apart: without it, type "ab" with message "c"
// would give the same key as "a" with "bc".
std::string reportFingerprint(const BugReportRecord& r) {
    std::string key = r.type + '\x1f' + reportPattern(r.message);
    for (const auto& f : reportFrames(r.stackTrace)) key += '\x1f' + f;
    return sha256Hex(key).substr(0, 12);
}

std::vector<ReportGroup> groupReports(const std::vector<StoredBugReport>& reports) {
    std::map<std::string, ReportGroup> groups;
    std::map<std::string, std::set<std::string>> versions;
    for (const auto& r : reports) {
        std::string fp = reportFingerprint(r.record);
        // The first report of a fingerprint fills in what its group shares; later ones move only
        // the count, times, sample, replay ids and versions.
        auto [it, fresh] = groups.try_emplace(fp);
        ReportGroup& g = it->second;
        if (fresh) {
            g.fingerprint = fp;
            g.type = r.record.type;
            g.pattern = reportPattern(r.record.message);
            g.frames = reportFrames(r.record.stackTrace);
            g.firstSeenMs = r.receivedAtMs;
            g.lastSeenMs = r.receivedAtMs;
            g.sample = r;
        }
        ++g.count;
        g.firstSeenMs = std::min(g.firstSeenMs, r.receivedAtMs);
        // With >=, the later of two reports in the input wins when both arrived in the same
        // millisecond.
        if (r.receivedAtMs >= g.lastSeenMs) {
            g.lastSeenMs = r.receivedAtMs;
            g.sample = r;
        }
        if (r.replayBytes > 0) g.replayIds.push_back(r.id);
        versions[fp].insert(r.record.version);
    }
    std::vector<ReportGroup> out;
    out.reserve(groups.size());
    for (auto& [fp, g] : groups) {
        // The set has already removed duplicates and sorted the versions as text, so "1.10" comes
        // before "1.9".
        g.versions.assign(versions[fp].begin(), versions[fp].end());
        std::sort(g.replayIds.rbegin(), g.replayIds.rend());  // ids grow with arrival
        out.push_back(std::move(g));
    }
    // Groups equal in time and count keep the map's fingerprint order, so the same reports print
    // in the same order each run.
    std::stable_sort(out.begin(), out.end(), [](const ReportGroup& a, const ReportGroup& b) {
        if (a.lastSeenMs != b.lastSeenMs) return a.lastSeenMs > b.lastSeenMs;
        return a.count > b.count;
    });
    return out;
}

std::optional<std::int64_t> parseReportDate(const std::string& text) {
    std::tm tm{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char rest[8] = {0};
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &y, &mo, &d, &h, &mi, &s, rest);
    // The number of fields read tells the form: 3 is a bare date, 5 ends at the minutes, 6 at the
    // seconds and 7 has a suffix, which must be "Z". The lengths catch trailing text and missing
    // zeros, so "2026-12-25x" and "2026-1-5" are refused.
    bool ok = (n == 3 && text.size() == 10) || n == 5 || n == 6 || (n == 7 && std::string(rest) == "Z");
    if (n == 5 && text.size() != 16) ok = false;
    if (n == 6 && text.size() != 19) ok = false;
    if (!ok || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970) return std::nullopt;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever the machine's time zone: "1970-01-02" gives
    // 86400000.
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

// A replay id takes precedence: the date, version and JSON options are then not looked at.
int runReportsCommand(const ReportsQuery& q, std::ostream& out, std::ostream& err) {
    if (q.replayId) return extractReplay(q, out, err);
    std::int64_t since = 0;
    if (q.since) {
        auto parsed = parseReportDate(*q.since);
        if (!parsed) {
            err << "lapida-server reports: --since takes a UTC date like 2026-12-25 or 2026-12-25T09:30:00Z\n";
            return 2;
        }
        since = *parsed;
    }
    std::vector<ReportGroup> groups;
    std::size_t total = 0;
    try {
        // The filters apply before grouping, so counts and first and last times cover the chosen
        // reports alone, not the whole history of a fault.
        auto reports = openStorage(q.db)->listBugReports(since, q.version);
        total = reports.size();
        groups = groupReports(reports);
    } catch (const std::exception& e) {
        err << "lapida-server reports: " << e.what() << "\n";
        return 1;
    }
    if (q.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& g : groups) {
            nlohmann::ordered_json j;
            j["fingerprint"] = g.fingerprint;
            j["count"] = g.count;
            j["firstSeen"] = isoTime(g.firstSeenMs);
            j["lastSeen"] = isoTime(g.lastSeenMs);
            j["versions"] = g.versions;
            j["type"] = g.type;
            j["pattern"] = g.pattern;
            j["frames"] = g.frames;
            j["sample"] = sampleJson(g.sample);
            // The full number, while the list below stops at the 20 newest ids: a group with 35
            // replays shows 35 here and 20 ids.
            j["replays"] = g.replayIds.size();
            j["replayIds"] = std::vector<std::int64_t>(
                g.replayIds.begin(),
                g.replayIds.begin() +
                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(g.replayIds.size(), 20)));
            list.push_back(std::move(j));
        }
        // Report texts come from clients and may hold invalid UTF-8. The replace handler puts a
        // substitute character there; the default one would throw, and this call is outside the
        // try block.
        out << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return 0;
    }
    out << groups.size() << (groups.size() == 1 ? " group, " : " groups, ") << total
        << (total == 1 ? " report" : " reports") << "\n";
    if (groups.empty()) return 0;
    // REPLAY: the newest report of the group that carries its run's replay (--replay ID --out
    // FILE).
    out << std::left << std::setw(7) << "COUNT" << std::setw(22) << "FIRST SEEN" << std::setw(22)
        << "LAST SEEN" << std::setw(16) << "VERSIONS" << std::setw(14) << "FINGERPRINT"
        << std::setw(11) << "TYPE" << std::setw(9) << "REPLAY"
        << "MESSAGE (newest)\n";
    for (const auto& g : groups) {
        std::string versions;
        for (const auto& v : g.versions) versions += (versions.empty() ? "" : ",") + v;
        // Free texts are cut to one character less than their column, so a long value still leaves
        // a space before the next. The replay ids are sorted newest first, so front() is the
        // newest.
        out << std::left << std::setw(7) << g.count << std::setw(22) << isoTime(g.firstSeenMs)
            << std::setw(22) << isoTime(g.lastSeenMs) << std::setw(16) << oneLine(versions, 15)
            << std::setw(14) << g.fingerprint << std::setw(11) << oneLine(g.type, 10)
            << std::setw(9)
            << (g.replayIds.empty() ? std::string("-") : "#" + std::to_string(g.replayIds.front()))
            << oneLine(g.sample.record.message, 100) << "\n";
    }
    return 0;
}

}  // namespace lapida::server
