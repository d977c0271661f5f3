// What the operator of lapida-server gets: stored reports grouped by fault, the bug-report rate
// limit and retention, /metrics in the Prometheus text format, and JSON access lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "TestServer.h"
#include "platform/net/Base64.h"
#include "replay/Replay.h"
#include "server/Metrics.h"
#include "server/MetricsServer.h"
#include "server/Reports.h"
#include "server/ServerSettings.h"

namespace lapida::server {
namespace {

using test::Json;
using test::TempDir;
using test::TestServer;

// Three faults, each reported with the numbers and ids that vary between reports of one fault.
std::vector<BugReportRecord> threeFaults(int n) {
    // The remainder of i by 3 picks the fault, so 1000 reports give 334 of the first and 333 of
    // each other.
    std::vector<BugReportRecord> out;
    for (int i = 0; i < n; ++i) {
        // Twelve fixed characters and four digits give a 16-character id that differs in each
        // report; the pattern has to mask it for the reports to fall into one group.
        std::string player = "3F2A9C0B7D1E" + std::to_string(1000 + i);
        // Every fifth report is from 0.2.0. As 5 and 3 share no factor, a long enough run has
        // reports of both versions for each fault.
        std::string version = i % 5 == 0 ? "0.2.0" : "0.1.0";
        // The offsets keep the day between 10 and 27 and the minute between 10 and 59, so both
        // have two digits without padding.
        std::string date = std::to_string(10 + i % 18) + "/12/2026 9:" + std::to_string(10 + i % 50) + ":00";
        switch (i % 3) {
            case 0:
                // Player, number of tries, code offset and address all vary here. The top frame is
                // the logging call itself, which the frame list leaves out so that the caller
                // identifies the fault.
                out.push_back({version, "Ana" + std::to_string(i), "Error",
                               "backend: saving the profile of " + player + " failed (HTTP 503 after " +
                                   std::to_string(i % 7 + 1) + " tries)",
                               "  at lapida::Log::error(std::basic_string_view<char>)+0x1a (0x55d0c2" +
                                   std::to_string(i) + ")\n  at lapida::DatosJugador::SetUserData()+0x4" +
                                   std::to_string(i % 9) + " (0x55d0c3)\n",
                               date});
                break;
            case 1:
                // The index in the message and the address in the frame vary, while the wording
                // and the function stay the same.
                out.push_back({version, "Ana", "Exception", "vector::_M_range_check: __n (which is " +
                                                                std::to_string(i) + ") >= this->size() (which is 3)",
                               "  at lapida::Pull::sacarPullEsque()+0x20 (0x7f00" + std::to_string(i) + ")\n",
                               date});
                break;
            default:
                out.push_back({version, "Ana", "Exception", "Fatal signal SIGSEGV (segmentation fault)",
                               "  at crashOnPurpose()+0x10 (0x55d0aa" + std::to_string(i) + ")\n  at main+0x3" +
                                   std::to_string(i % 4) + " (0x55d0ab)\n",
                               date});
        }
    }
    return out;
}

TEST(Reports, PatternsMaskNumbersAndIdsAndKeepWords) {
    // A token mixing digits and letters like a player id becomes <id>, a plain number becomes #
    // and a hexadecimal address becomes 0x?, so two reports of one fault give the same text.
    EXPECT_EQ(reportPattern("saving 3F2A9C0B7D1E4K6W failed (HTTP 503 after 2 tries) at 0x7ffd12"),
              "saving <id> failed (HTTP # after # tries) at 0x?");
    // A digit inside a name is masked without losing the name around it, while the eight
    // hexadecimal characters of the hash are taken as an id.
    EXPECT_EQ(reportPattern("Map1_Puntuation and sha 9f86d081"), "Map#_Puntuation and sha <id>");
    // The logging frame and the blank line are dropped, the "at" prefix is removed and numbers are
    // masked. Of the four frames left, the first three are kept, so "e" is missing from the
    // result.
    EXPECT_EQ(reportFrames("  at lapida::Log::error()+0x1\n\n  at a::b()+0x2 (0x55)\n  at c 12\n  at d\n  at e\n"),
              (std::vector<std::string>{"a::b()+0x? (0x?)", "c #", "d"}));
}

TEST(Reports, AThousandReportsOfThreeFaultsAreThreeRows) {
    TempDir dir;
    // The database is a file so that the reports command, which is given only this URL, can read
    // what the storage below wrote.
    std::string url = "sqlite:" + (dir.path() / "r.db").string();
    auto storage = openStorage(url);
    auto faults = threeFaults(1000);
    // Received over an hour; the segmentation faults keep coming last.
    const std::int64_t t0 = *parseReportDate("2026-12-25T09:00:00Z");
    for (std::size_t i = 0; i < faults.size(); i += 10) {  // ten a post, as a client sends them
        std::vector<BugReportRecord> post(faults.begin() + static_cast<std::ptrdiff_t>(i),
                                          faults.begin() + static_cast<std::ptrdiff_t>(i + 10));
        // One post has one receive time, that of its last report. At 3600 ms a report, the
        // thousand spread over an hour: the first post lands at t0 + 32.4 s and the last at t0 +
        // 3596.4 s.
        storage->storeBugReports(post, std::nullopt, t0 + static_cast<std::int64_t>(i + 9) * 3600);
    }
    ASSERT_EQ(storage->bugReportCount(), 1000u);

    auto groups = groupReports(storage->listBugReports(0, std::nullopt));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].count + groups[1].count + groups[2].count, 1000u);
    // The last post, reports 990 to 999, holds all three faults under one receive time, so the
    // three groups share the same lastSeen and that value alone cannot decide their order.
    EXPECT_EQ(groups[0].type, "Error");  // the newest first: report 999 is a failed save
    EXPECT_EQ(groups[0].lastSeenMs, t0 + 999 * 3600);
    // Reports 0, 3, 6 and so on up to 999 are failed saves: 999 / 3 + 1 = 334.
    EXPECT_EQ(groups[0].count, 334u);
    for (const auto& g : groups) EXPECT_EQ(g.versions, (std::vector<std::string>{"0.1.0", "0.2.0"}));

    std::ostringstream text, err, json;
    // The fields of the query are the storage URL, the earliest receive time, the version, and
    // whether to print JSON instead of the table.
    EXPECT_EQ(runReportsCommand({url, std::nullopt, std::nullopt, false}, text, err), 0) << err.str();
    std::string table = text.str();
    EXPECT_EQ(table.substr(0, table.find('\n')), "3 groups, 1000 reports");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5);  // summary, heading, 3 rows

    // Half an hour is 1,800,000 ms, or 500 reports at 3600 ms each. The post ending in report 499
    // falls just before the limit, so reports 500 to 999 remain, and a fifth of them are 0.2.0.
    EXPECT_EQ(runReportsCommand({url, "2026-12-25T09:30:00Z", "0.2.0", true}, json, err), 0) << err.str();
    Json list = Json::parse(json.str());
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    std::size_t count = 0;
    for (const auto& g : list) {
        count += g["count"].get<std::size_t>();
        // The version filter applies to the reports before they are grouped, so a group lists just
        // the version asked for even though its fault occurs in both.
        EXPECT_EQ(g["versions"], Json::array({"0.2.0"}));
        EXPECT_EQ(g["fingerprint"].get<std::string>().size(), 12u);
        for (const char* k : {"firstSeen", "lastSeen", "type", "pattern", "frames", "sample"})
            EXPECT_TRUE(g.contains(k)) << k;
    }
    EXPECT_EQ(count, 100u);  // the reports of version 0.2.0 (every fifth) in the last half hour

    std::ostringstream bad;
    // A date that cannot be read gives exit code 2, and the message names the option so the
    // operator knows which argument to correct.
    EXPECT_EQ(runReportsCommand({url, "yesterday", std::nullopt, false}, text, bad), 2);
    EXPECT_NE(bad.str().find("--since"), std::string::npos);
}

TEST(Reports, DatesAreReadAsUtc) {
    // Results are milliseconds since 1970. A date alone means its midnight, the seconds may be
    // left out, and 01:02 is 62 minutes, or 3,720,000 ms.
    EXPECT_EQ(parseReportDate("1970-01-02"), 86'400'000);
    EXPECT_EQ(parseReportDate("1970-01-01T01:02"), 3'720'000);
    EXPECT_EQ(parseReportDate("1970-01-01T00:00:05Z"), 5000);
    // The rejected forms include a month and an hour out of range, a space in place of the T, a T
    // with no valid time after it, and a date without dashes.
    for (const char* bad : {"", "2026-13-01", "2026-12-25T25:00", "2026-12-25 09:00", "2026-12-25Tx", "20261225"})
        EXPECT_FALSE(parseReportDate(bad)) << bad;
}

// Builds a post with a single entry in Logs. Tests change or copy that entry to add a replay or to
// send several reports at once.
Json reportBody(const std::string& message) {
    return {{"Logs", Json::array({{{"Version", "0.1.0"},
                                   {"UserId", "Ana"},
                                   {"Type", "Error"},
                                   {"Message", message},
                                   {"StackTrace", ""},
                                   {"Date", "05/01/2025 9:03:07"}}})}};
}

// A report's replay is checked (base64, within the limit, a replay the game can read), stored,
// shown in the listing, and written out only to a new file the operator names.
TEST(Reports, AReplayIsCheckedStoredAndExtractedOnlyWhereTheOperatorSays) {
    TempDir dir;
    std::string url = "sqlite:" + (dir.path() / "r.db").string();
    // The server stores into the same database file that the reports command opens by URL further
    // down. The 4096-byte limit is small enough for the 5000 bytes of noise below to exceed it.
    TestServer srv([](ServerSettings& s) { s.bugReports.maxReplayBytes = 4096; }, openStorage(url));
    Replay replay;
    replay.scene = "Mapa1";
    // The 600 frames keep their default values, and their encoded form has to fit in the limit
    // above or the first post would be refused.
    replay.frames.resize(600);
    replay.finalHash = 77;
    const std::string file = replay.encode();
    // The replay is taken as a JSON value rather than a string so that a number can be sent as
    // well.
    auto withReplay = [](const std::string& message, const Json& value) {
        Json body = reportBody(message);
        body["Logs"][0]["Replay"] = value;
        return body;
    };
    ASSERT_EQ(srv.post("/v1/bug-reports", withReplay("con replay", net::base64Encode(file))).status,
              200);
    // A report may carry a note in place of a replay; it is accepted, stored and shown in the
    // listing.
    Json noted = reportBody("sin replay");
    noted["Logs"][0]["ReplayNote"] = "the run's replay was over the size a report carries";
    ASSERT_EQ(srv.post("/v1/bug-reports", noted).status, 200);

    std::string noise;
    // The multiplier is no multiple of the prime 251, so the bytes run through 251 values in a
    // scattered but repeatable order, and the test sends the same noise on each run.
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>(i * 7919 % 251));
    // The four bad values fail for different reasons: not base64, base64 of something that is no
    // replay, more bytes than the limit, and not a string. They share one error code, and the
    // answer names the field.
    for (const Json& bad : {Json("@@not base64@@"), Json(net::base64Encode("not a replay at all")),
                            Json(net::base64Encode(noise)), Json(42)}) {
        auto r = srv.post("/v1/bug-reports", withReplay("mala", bad));
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_EQ(r.code(), "invalid_replay") << r.text;
        EXPECT_NE(r.text.find("'Replay'"), std::string::npos) << r.text;
    }
    // The count is still that of the two accepted posts: a report with a bad replay is refused
    // whole, not stored without it.
    EXPECT_EQ(srv.storage().bugReportCount(), 2u);

    std::ostringstream text, json, err;
    ASSERT_EQ(runReportsCommand({url, std::nullopt, std::nullopt, true}, json, err), 0)
        << err.str();
    Json groups = Json::parse(json.str());
    ASSERT_EQ(groups.size(), 2u);
    std::int64_t id = 0;
    // The two messages differ in their words and so form two groups. They are told apart by
    // message, so the check does not depend on the order of the listing.
    for (const auto& g : groups) {
        if (g["sample"]["Message"] == "con replay") {
            EXPECT_EQ(g["replays"], 1);
            // The listing gives the id of the report that holds the replay; extraction needs it to
            // know which one to write out.
            id = g["replayIds"][0].get<std::int64_t>();
            // The size shown is that of the decoded file, not of the longer base64 text that was
            // posted.
            EXPECT_EQ(g["sample"]["replayBytes"], file.size());
        } else {
            EXPECT_EQ(g["replays"], 0);
            EXPECT_EQ(g["sample"]["replayNote"],
                      "the run's replay was over the size a report carries");
        }
    }
    ASSERT_GT(id, 0);
    ASSERT_EQ(runReportsCommand({url, std::nullopt, std::nullopt, false}, text, err), 0);
    EXPECT_NE(text.str().find("#" + std::to_string(id) + " "), std::string::npos) << text.str();

    // Runs the command with a report id and an output path added to the query. Both output streams
    // are joined in said, so a test can look for a message without knowing which stream it went
    // to.
    auto extract = [&](std::optional<std::int64_t> which, const std::string& out,
                       std::string* said = nullptr) {
        ReportsQuery q{url, std::nullopt, std::nullopt, false, which, out};
        std::ostringstream o, e;
        int rc = runReportsCommand(q, o, e);
        if (said) *said = o.str() + e.str();
        return rc;
    };
    std::string out = (dir.path() / "fault.replay").string(), said;
    ASSERT_EQ(extract(id, out, &said), 0) << said;
    std::ifstream in(out, std::ios::binary);
    // The extracted file has to match the encoded replay byte for byte, and opening it in binary
    // mode keeps the comparison free of newline translation.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
    EXPECT_NE(said.find("Mapa1, 600 frames"), std::string::npos) << said;
    EXPECT_EQ(extract(id, out, &said), 1) << "an existing file is not written over";
    EXPECT_NE(said.find("not written over"), std::string::npos) << said;
    EXPECT_EQ(extract(id, ""), 2);
    // The replay belongs to the report with this id, so the next id has none to give. The command
    // fails with 1 and must not leave an empty file behind.
    EXPECT_EQ(extract(id + 1, (dir.path() / "none.replay").string()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.replay"));
}

TEST(BugReportLimits, EachClientHasItsOwnBudgetForReports) {
    TestServer srv([](ServerSettings& s) {
        s.rateLimit.enabled = true;
        // Six posts a minute earn one every 10 seconds, and the burst lets three through at once.
        // The fourth is refused and told to wait 10 seconds, the time until one more is earned.
        s.bugReports.postsPerMinute = 6;
        s.bugReports.burst = 3;
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(srv.post("/v1/bug-reports", reportBody("r" + std::to_string(i))).status, 200);
    auto refused = srv.post("/v1/bug-reports", reportBody("r3"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.code(), "rate_limited");
    auto wait = std::find_if(refused.headers.begin(), refused.headers.end(),
                             [](const auto& h) { return h.first == "Retry-After"; });
    ASSERT_NE(wait, refused.headers.end());
    EXPECT_EQ(wait->second, "10");
    EXPECT_EQ(srv.get("/v1/health").status, 200) << "other calls keep their own budget";
    // The server's clock is moved instead of sleeping. Ten seconds earn exactly the one post that
    // follows.
    srv.advance(std::chrono::seconds(10));
    EXPECT_EQ(srv.post("/v1/bug-reports", reportBody("r4")).status, 200);
    // Three posts from the burst and one after the wait are stored; the refused one is not.
    EXPECT_EQ(srv.storage().bugReportCount(), 4u);
}

TEST(BugReportLimits, OldAndSurplusReportsAreDeleted) {
    TestServer srv([](ServerSettings& s) {
        s.bugReports.retentionDays = 30;
        s.bugReports.maxStored = 4;
    });
    for (int i = 0; i < 3; ++i) srv.post("/v1/bug-reports", reportBody("old " + std::to_string(i)));
    ASSERT_EQ(srv.storage().bugReportCount(), 3u);
    // A day beyond the 30 of retention makes all three old reports due for deletion, which the
    // next post shows by leaving itself as the only one.
    srv.advance(std::chrono::hours(24 * 31));
    srv.post("/v1/bug-reports", reportBody("new 0"));
    EXPECT_EQ(srv.storage().bugReportCount(), 1u) << "reports older than 30 days go";
    srv.advance(std::chrono::minutes(2));
    Json many = reportBody("x");
    // The sample entry is removed so that the post holds just the five new reports added below.
    many["Logs"].clear();
    for (int i = 1; i <= 5; ++i) many["Logs"].push_back(reportBody("new " + std::to_string(i))["Logs"][0]);
    EXPECT_EQ(srv.post("/v1/bug-reports", many).status, 200);
    auto left = srv.storage().listBugReports(0, std::nullopt);
    // The one report left plus these five make six, two over the limit. The oldest two, "new 0"
    // and "new 1", go, although "new 1" came in the same post as the four that stay.
    ASSERT_EQ(left.size(), 4u) << "at most maxStored are kept";
    // The list runs from oldest to newest, so the back is the last report stored.
    EXPECT_EQ(left.back().record.message, "new 5");
    EXPECT_EQ(left.front().record.message, "new 2");
}

// A parser for the text exposition format, strict enough to catch what a scraper refuses:
// every sample belongs to a family declared with HELP and TYPE before it, names and labels are
// well formed, values are numbers, histogram buckets grow and end in +Inf equal to _count.
struct Exposition {
    // Maps each family to its declared type. A family gets in only after its HELP line, and
    // samples are checked against it.
    std::map<std::string, std::string> types;
    std::map<std::string, double> samples;  // "name{labels}" → value
    // Empty while the text is well formed. Parsing stops at the first fault, so samples after it
    // are missing and this has to be checked before any value is trusted.
    std::string problem;

    explicit Exposition(const std::string& text) { parse(text); }
    void parse(const std::string& text) {
        static const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+)");
        static const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
        // Group 1 is the name, group 2 the whole label block with its braces and group 7 the
        // value; the groups between belong to the repeated labels. Adding a group to the
        // expression shifts the numbers used below.
        static const std::regex sample(
            R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\.)*"(,[a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\.)*")*)?\})? ([-+0-9.eE]+|\+Inf|NaN))");
        std::istringstream in(text);
        std::string line;
        std::set<std::string> helped;
        std::map<std::string, double> lastBucket;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_match(line, m, help)) {
                helped.insert(m[1]);
            } else if (std::regex_match(line, m, type)) {
                // A TYPE line needs a HELP line for the same family before it, and a second TYPE
                // for one family is an error.
                if (!helped.count(m[1]) || types.count(m[1])) return fail("TYPE without HELP or twice: " + line);
                types[m[1]] = m[2];
            } else if (std::regex_match(line, m, sample)) {
                std::string name = m[1], family = name;
                // A histogram declares one family but writes samples with three suffixes, so a
                // suffix is cut off while the name is not itself declared: x_seconds_count belongs
                // to x_seconds. A declared name is left whole.
                for (const char* suffix : {"_bucket", "_sum", "_count"})
                    if (!types.count(family) && family.ends_with(suffix))
                        family = family.substr(0, family.size() - std::strlen(suffix));
                if (!types.count(family)) return fail("sample before its TYPE: " + line);
                if (types[family] == "counter" && !name.ends_with("_total")) return fail("counter name: " + line);
                double v = std::strtod(m[7].str().c_str(), nullptr);
                if (m[7] == "+Inf") v = INFINITY;
                // The key is the name and label block exactly as written, so a lookup has to spell
                // the labels in the same order as the page.
                std::string key = name + m[2].str();
                if (samples.count(key)) return fail("duplicate sample: " + line);
                samples[key] = v;
                if (name.ends_with("_bucket")) {
                    // Removing le leaves the labels that identify the series:
                    // {route="/a",le="0.1"} becomes {route="/a"}. Buckets are then compared within
                    // one route and not across routes.
                    std::string series = std::regex_replace(m[2].str(), std::regex(R"(,?le="[^"]*")"), "");
                    // Buckets are cumulative: each counts everything up to its bound, so a later
                    // one cannot be smaller than the one before.
                    if (lastBucket.count(family + series) && v < lastBucket[family + series])
                        return fail("buckets must not shrink: " + line);
                    lastBucket[family + series] = v;
                    if (line.find("le=\"+Inf\"") != std::string::npos) {
                        std::string count = family + "_count" + series;
                        // The _count sample may come after its buckets, so the +Inf value is kept
                        // here and compared once all lines are read.
                        pendingCounts[count] = v;
                    }
                }
            } else if (!line.empty()) {
                return fail("unreadable line: " + line);
            }
        }
        for (const auto& [count, inf] : pendingCounts)
            if (!samples.count(count) || samples[count] != inf) return fail("+Inf bucket differs from " + count);
    }
    void fail(std::string why) { problem = std::move(why); }
    // A missing sample reads as -1, a value no count can have, so an expected number fails clearly
    // instead of passing as zero.
    double at(const std::string& key) const {
        auto it = samples.find(key);
        return it == samples.end() ? -1 : it->second;
    }
    // Members are initialised before the constructor's body runs, so parse can use this map
    // although it is declared after the functions.
    std::map<std::string, double> pendingCounts;
};

TEST(Metrics, OffByDefault) {
    TestServer srv;
    EXPECT_EQ(srv.get("/metrics").status, 404);
}

TEST(Metrics, TheServerCountsWhatItDoesInTheTextFormat) {
    TestServer srv([](ServerSettings& s) {
        s.metrics = true;
        s.rateLimit.enabled = true;
        s.bugReports.burst = 1;
    });
    for (int i = 0; i < 3; ++i) srv.get("/v1/health");
    // The query string carries a word that must not turn up anywhere on the page, which is checked
    // at the end.
    srv.get("/v1/no-such-call?ticket=secret");
    srv.post("/v1/bug-reports", reportBody("uno"));
    srv.post("/v1/bug-reports", reportBody("dos"));  // over the burst of 1: 429
    // The hook runs once an answer is written, so the last counts may land a moment later.
    test::Reply page;
    // Polls for about five seconds at least, until both late counters have arrived. Running out of
    // tries is no failure in itself; the checks below then fail on the last page fetched.
    for (int i = 0; i < 500; ++i) {
        page = srv.get("/metrics");
        if (Exposition(page.text).at("lapida_bug_reports_received_total") == 1 &&
            Exposition(page.text).at(R"(lapida_http_rate_limited_total{route="/v1/bug-reports"})") == 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(page.status, 200);
    auto type = std::find_if(page.headers.begin(), page.headers.end(),
                             [](const auto& h) { return h.first == "Content-Type"; });
    ASSERT_NE(type, page.headers.end());
    EXPECT_EQ(type->second, Metrics::kContentType);

    Exposition e(page.text);
    ASSERT_EQ(e.problem, "") << page.text;
    // The polling adds requests to /metrics and none to this route, so the count is exact however
    // many tries were needed.
    EXPECT_EQ(e.at(R"(lapida_http_requests_total{route="/v1/health",method="GET",status="200"})"), 3);
    // An unknown path is counted under one fixed label. Using the path itself would let clients
    // create a new series with each address they invent.
    EXPECT_EQ(e.at(R"(lapida_http_requests_total{route="unmatched",method="GET",status="404"})"), 1);
    EXPECT_EQ(e.at(R"(lapida_http_refused_total{status="404"})"), 1);
    EXPECT_EQ(e.at(R"(lapida_http_rate_limited_total{route="/v1/bug-reports"})"), 1);
    EXPECT_EQ(e.at(R"(lapida_http_request_duration_seconds_count{route="/v1/health"})"), 3);
    EXPECT_EQ(e.at("lapida_bug_reports_received_total"), 1);
    // The connection fetching the page is itself open, so the gauge is at least 1; others may
    // still be open, so no exact number is expected.
    EXPECT_GE(e.at("lapida_http_open_connections"), 1);
    EXPECT_GE(e.at(R"(lapida_storage_duration_seconds_count{operation="ping"})"), 3);
    // Only the declared type is checked, since nothing in this test makes the storage fail.
    EXPECT_EQ(e.types["lapida_storage_errors_total"], "counter");
    EXPECT_EQ(page.text.find("secret"), std::string::npos) << "nothing a client sent reaches a label";

    // The format as Prometheus itself reads it, where its checker is installed.
    if (std::system("command -v promtool >/dev/null 2>&1") == 0) {
        TempDir dir;
        auto file = dir.path() / "metrics.txt";
        // The temporary stream is destroyed at the end of the statement, which writes out and
        // closes the file before promtool reads it.
        std::ofstream(file) << page.text;
        // Both output streams go to a file, so that a failure can show what promtool complained
        // about.
        std::string cmd = "promtool check metrics < " + file.string() + " > " + (dir.path() / "out").string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream out(dir.path() / "out");
        std::stringstream said;
        said << out.rdbuf();
        EXPECT_EQ(rc, 0) << said.str();
    }
}

TEST(Metrics, ThePageCanHaveAnAddressOfItsOwn) {
    TestServer srv([](ServerSettings& s) {
        s.metrics = true;
        // Setting an address for the page takes it off the main port, even though metrics are
        // switched on.
        s.metricsListen = "127.0.0.1:0";
    });
    EXPECT_EQ(srv.get("/metrics").status, 404) << "not on the main port then";
    srv.get("/v1/health");
    // What lapida-server does with "metricsListen": the page served by a server of its own.
    MetricsServer admin([] { return std::string("lapida_up 1\n"); });
    // Port 0 lets the system pick a free one, and bind returns the port chosen. It has to come
    // before serve, and the client needs the number to connect.
    int port = admin.bind("127.0.0.1", 0);
    // serve keeps its thread until stop is called, so it runs beside the test, which waits for
    // running before it connects.
    std::thread t([&] { admin.serve(); });
    while (!admin.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client cli("127.0.0.1", port);
    auto page = cli.Get("/metrics");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "lapida_up 1\n");
    EXPECT_EQ(page->get_header_value("Content-Type"), Metrics::kContentType);
    // This server answers for the metrics page alone; the calls of the main server are not found
    // on it.
    auto other = cli.Get("/v1/health");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    // stop has to come before join: it is what makes serve return, and without it join would wait
    // forever.
    admin.stop();
    t.join();
}

TEST(AccessLog, JsonLinesHoldTimeMethodRouteStatusDurationAndClientOnly) {
    TestServer srv([](ServerSettings& s) { s.accessLogJson = true; });
    auto login = srv.newPlayer();
    // The ticket is sent both in the query and as the caller's credential, so the log check below
    // covers both ways it could leak.
    srv.get("/v1/account?x=" + login.ticket, login.ticket);
    std::vector<Json> lines;
    // The hook runs once an answer is written, so the last line may come a moment later.
    for (int i = 0; i < 500 && lines.size() < 2; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // logLines gives the whole log again on each try, so lines from the previous try are
        // dropped or they would be counted twice.
        lines.clear();
        for (const auto& l : srv.logLines()) {
            // With exceptions off, a line that is not JSON gives a discarded value, which is not
            // an object; plain text in the log is thus passed over instead of ending the test.
            Json j = Json::parse(l, nullptr, false);
            if (j.is_object() && j.contains("route")) lines.push_back(j);
        }
    }
    // Every log line is searched here, not just the access lines, as a ticket or secret must not
    // appear in any of them.
    for (const auto& l : srv.logLines()) {
        EXPECT_EQ(l.find(login.ticket), std::string::npos) << l;
        EXPECT_EQ(l.find(login.secret), std::string::npos) << l;
    }
    ASSERT_EQ(lines.size(), 2u);
    // The login made by newPlayer is the first line, so the account request is the second.
    const Json& account = lines[1];
    std::vector<std::string> keys;
    for (auto it = account.begin(); it != account.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    // The list is compared as a whole, so a field added to the access line fails here until it is
    // put on the list on purpose.
    EXPECT_EQ(keys, (std::vector<std::string>{"client", "durationMs", "method", "route", "status", "time"}));
    EXPECT_EQ(account["route"], "/v1/account");
    EXPECT_EQ(account["status"], 200);
    EXPECT_EQ(account["client"], "127.0.0.1");
    EXPECT_TRUE(account["durationMs"].is_number());
    // The time is UTC with exactly three digits of milliseconds and a closing Z.
    EXPECT_TRUE(std::regex_match(account["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

TEST(OperatorSettings, AccessLogMetricsAndBugReportsAreRead) {
    TempDir dir;
    // Each call replaces the same file, so the returned path has to be loaded before the next
    // write, as the calls below do.
    auto write = [&](const std::string& text) {
        std::ofstream(dir.path() / "c.json") << text;
        return dir.path() / "c.json";
    };
    // The value "json" sets two fields: it turns the access log on and selects its format.
    auto s = loadSettingsFile(write(
        R"({"accessLog":"json","metrics":true,"bugReports":{"postsPerMinute":5,"retentionDays":7,"maxStored":10}})"));
    EXPECT_TRUE(s.accessLog);
    EXPECT_TRUE(s.accessLogJson);
    EXPECT_TRUE(s.metrics);
    EXPECT_EQ(s.bugReports.postsPerMinute, 5);
    // A key left out of the group keeps its default, although other keys of that group are set.
    EXPECT_EQ(s.bugReports.burst, BugReportSettings{}.burst);
    EXPECT_EQ(s.bugReports.retentionDays, 7);
    EXPECT_EQ(s.bugReports.maxStored, 10u);
    // The same key also takes a boolean, so false turns the log off, while "text" leaves the JSON
    // format off.
    EXPECT_FALSE(loadSettingsFile(write(R"({"accessLog":false})")).accessLog);
    EXPECT_FALSE(loadSettingsFile(write(R"({"accessLog":"text"})")).accessLogJson);
    EXPECT_FALSE(ServerSettings{}.metrics) << "metrics are off by default";
    // Giving the page an address is enough to turn metrics on; no separate switch is needed.
    EXPECT_TRUE(loadSettingsFile(write(R"({"metricsListen":"127.0.0.1:9100"})")).metrics);
    // An unknown format, a rate of zero, an unknown key and a negative number of days each raise
    // ConfigError, so a mistyped setting is reported instead of being ignored.
    for (const char* bad : {R"({"accessLog":"xml"})", R"({"bugReports":{"postsPerMinute":0}})",
                            R"({"bugReports":{"keepForever":true}})", R"({"bugReports":{"retentionDays":-1}})"})
        EXPECT_THROW(loadSettingsFile(write(bad)), ConfigError) << bad;
}

}  // namespace
}  // namespace lapida::server
