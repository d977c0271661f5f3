// End to end over loopback HTTP: content, bug reports, bad input, rate limits, logs, the
// embedded server.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/EmbeddedServer.h"

namespace lapida::server {
namespace {

using test::Json;
using test::Reply;
using test::TestServer;

TEST(Content, ServesTheFilesAsStoredWithoutASession) {
    TestServer srv;
    // This request comes before the file exists, so the 200 below also shows that a miss is not
    // remembered.
    EXPECT_EQ(srv.get("/v1/content/tuning-table").code(), "content_not_found");
    const std::string table =
        R"({"tienda":{"B1":[150,600,20,"b1"],"Bom1":[400,"300*200*100",0,"m1"]}})";
    // The non-ASCII letter and the final line break would expose a server that parses the file and
    // writes it out again: the JSON value would be equal, the bytes would not.
    const std::string language =
        "{\"es\":{\"K\":\"Señal\",\"L\":\"x\"},\"en\":{\"K\":\"Sign\",\"L\":\"x\"}}\n";
    srv.writeContent("tuning-table.json", table);
    srv.writeContent("language.json", language);
    Reply t = srv.get("/v1/content/tuning-table");
    EXPECT_EQ(t.status, 200);
    EXPECT_EQ(t.text, table);
    Reply l = srv.get("/v1/content/language");
    EXPECT_EQ(l.text, language) << "byte for byte, line break included";
    Reply h = srv.get("/v1/health");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body["status"], "ok");
    EXPECT_EQ(h.body["version"], serverVersion());
}

TEST(Content, ShippedTuningTableHasTheShapeTheGameReads) {
    // One object of 26 rows, B1 first, and no colon but those after the names.
    std::ifstream in(std::string(LAPIDA_SOURCE_DIR) + "/assets/online/tuning-table.json");
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    Json table = Json::parse(text);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->size(), 26u);
    EXPECT_EQ(table.begin()->begin().key(), "B1");
    // 27 is one colon after the outer name plus one after each of the 26 row names. A colon inside
    // any value would raise the count and fail here, although the JSON would still parse.
    EXPECT_EQ(std::count(text.begin(), text.end(), ':'), 27);
}

// Builds a complete record in which only the message varies, so two calls with the same message
// give identical records and a different message gives a distinct one.
Json report(const std::string& message) {
    return {{"Version", "0.1.0"}, {"UserId", "Ana"},         {"Type", "Error"},
            {"Message", message}, {"StackTrace", "at main"}, {"Date", "05/01/2025 9:03:07"}};
}

TEST(BugReports, StoresEachRecordOnceAndNeedsNoSession) {
    TestServer srv;
    Reply first = srv.post("/v1/bug-reports", {{"Logs", {report("one")}}});
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["stored"], 1);
    // The game re-sends every record not yet cleared; a repeat is kept once.
    Reply second = srv.post("/v1/bug-reports", {{"Logs", {report("one"), report("two")}}},
                            srv.newPlayer().ticket);
    // The reply counts the records taken from this request, the repeat included, while the storage
    // count below shows that "one" was not kept twice. The repeat is recognised even though it now
    // comes with a session.
    EXPECT_EQ(second.body["stored"], 2);
    EXPECT_EQ(srv.storage().bugReportCount(), 2u);
    EXPECT_EQ(srv.post("/v1/bug-reports", {{"Logs", Json::array()}}).body["stored"], 0);

    Json wrongType = report("x");
    wrongType["Type"] = 3;
    // In turn: no Logs at all, Logs that is not an array, an entry that is not an object, an entry
    // with fields absent, and a full entry whose Type is a number.
    for (const Json& bad : {Json::object(), Json{{"Logs", "x"}}, Json{{"Logs", {1}}},
                            Json{{"Logs", {{{"Version", "1"}}}}}, Json{{"Logs", {wrongType}}}}) {
        Reply r = srv.post("/v1/bug-reports", bad);
        EXPECT_EQ(r.status, 400) << bad.dump();
    }
    // Still the two records from before the loop, so a refused request leaves nothing behind.
    EXPECT_EQ(srv.storage().bugReportCount(), 2u);
}

TEST(BadInput, ClearFourHundredsAndTheServerKeepsServing) {
    TestServer srv;
    auto a = srv.newPlayer();
    // Ten thousand arrays opened and none closed. Besides being malformed, the depth would exhaust
    // the stack of a parser that recurses once per level without a limit.
    std::string nested(10000, '[');
    struct Case {
        std::string path, body;
        int status;
        std::string code;
    };
    // The size rows sit one byte past a limit. 256 * 1024 + 1 = 262145 bytes is too large for a
    // login, but the same body passes the size check for bug reports and fails on content; that
    // route gives 413 at 1024 * 1024 + 1. The bytes ff and fe never occur in valid UTF-8, so that
    // row fails as malformed text.
    const std::vector<Case> cases = {
        {"/v1/login/device", "{\"deviceId\":", 400, "malformed_json"},
        {"/v1/login/device", "[1,2,3]", 400, "malformed_json"},
        {"/v1/login/device", "\"text\"", 400, "malformed_json"},
        {"/v1/login/device", "{\"deviceId\":\"\xff\xfe\"}", 400, "malformed_json"},
        {"/v1/bug-reports", nested, 400, "malformed_json"},
        {"/v1/bug-reports", "{\"Logs\":" + nested + "}", 400, "malformed_json"},
        {"/v1/login/device", std::string(256 * 1024 + 1, ' '), 413, "payload_too_large"},
        {"/v1/bug-reports", std::string(256 * 1024 + 1, ' '), 400,
         "invalid_request"},  // its limit is higher
        {"/v1/bug-reports", std::string(1024 * 1024 + 1, ' '), 413, "payload_too_large"},
        {"/v1/no-such-call", "{}", 404, "not_found"},
    };
    for (const auto& c : cases) {
        Reply r = srv.send("POST", c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.substr(0, 30);
        EXPECT_EQ(r.code(), c.code) << r.text.substr(0, 200);
        // Asked after each case rather than once at the end, so a crash or a hang is pinned to the
        // body that caused it.
        EXPECT_EQ(srv.get("/v1/health").status, 200)
            << "still serving after " << c.body.substr(0, 30);
    }
    // A body just under the limit is read (and refused for its content, not its size).
    std::string big = "{\"Logs\":[" + report(std::string(250 * 1024, 'm')).dump() + "]}";
    // The message alone is 250 * 1024 = 256000 bytes, and the complete record is accepted with
    // 200.
    EXPECT_EQ(srv.send("POST", "/v1/bug-reports", big).status, 200);
    EXPECT_EQ(srv.get("/v1/account", a.ticket).status, 200);
}

TEST(BadInput, APostWithoutLengthHasAnEmptyBody) {
    TestServer srv;
    auto a = srv.newPlayer();
    // Written by hand because an HTTP client would normally add a Content-Length header. The 409
    // shows that the call reached its own logic, where a new player has no Google link, instead of
    // waiting for a body or being refused for the absent length.
    std::string answer =
        srv.raw("POST /v1/account/unlink-google HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                a.ticket + "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(answer.find("409"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"not_linked\""), std::string::npos) << answer;
}

TEST(BadInput, AHalfSentRequestDoesNotStopOthers) {
    TestServer srv;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(srv.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Announces 100000 body bytes but sends only the first nine, so the server is left waiting for
    // the rest on this connection.
    std::string head =
        "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n{\"Logs\":[";
    ASSERT_GT(::send(fd, head.data(), head.size(), 0), 0);
    // Asked while the half-sent request is still open, then again after the socket closes in the
    // middle of the body: neither the wait nor the broken connection may stop other clients.
    EXPECT_EQ(srv.get("/v1/health").status, 200);
    ::close(fd);
    EXPECT_EQ(srv.get("/v1/health").status, 200);
}

TEST(RateLimits, LoginsAreLimitedHarderThanCallsAndSayWhenToRetry) {
    TestServer srv([](ServerSettings& s) {
        s.rateLimit.enabled = true;
        // Six logins a minute means one more every 10 seconds, after a burst of three.
        s.rateLimit.loginsPerMinute = 6;
        s.rateLimit.loginBurst = 3;
        s.rateLimit.requestsPerSecond = 5;
        s.rateLimit.burst = 20;
    });
    TestServer::Login a;
    // These three logins use up the burst, so the next one must be refused even though its device
    // and secret are right.
    for (int i = 0; i < 3; ++i) a = srv.newPlayer();
    ASSERT_FALSE(a.ticket.empty());
    Reply refused =
        srv.post("/v1/login/device", {{"deviceId", a.deviceId}, {"installSecret", a.secret}});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.code(), "rate_limited");
    ASSERT_TRUE(refused.headers.count("Retry-After"));
    int retry = std::stoi(refused.headers.find("Retry-After")->second);
    EXPECT_GE(retry, 1);
    // With one login regained every 60 / 6 = 10 seconds, no honest wait can be longer than that.
    EXPECT_LE(retry, 10);
    EXPECT_EQ(srv.get("/v1/account", a.ticket).status, 200) << "other calls have their own budget";

    int limited = 0;
    // Thirty calls in a row go past the burst of 20. Only the presence of refusals is checked,
    // since the exact number depends on how much is regained meanwhile.
    for (int i = 0; i < 30; ++i) limited += srv.get("/v1/account", a.ticket).status == 429;
    EXPECT_GT(limited, 0);
    // Moves on by exactly the announced wait, so the login below fails if Retry-After promises too
    // little.
    srv.advance(std::chrono::seconds(retry));
    EXPECT_EQ(srv.post("/v1/login/device", {{"deviceId", a.deviceId}, {"installSecret", a.secret}})
                  .status,
              200);
}

TEST(Logs, NeverCarrySecretsOrTickets) {
    TestServer srv([](ServerSettings& s) { s.devSignIn = true; });
    auto a = srv.newPlayer();
    std::string code = srv.post("/v1/dev/sign-in", {{"account", "ana"}}).body["serverAuthCode"];
    srv.post("/v1/account/link-google", {{"serverAuthCode", code}}, a.ticket);
    // The code was already spent by the link call, so this also covers what the log says on the
    // refusal path.
    srv.post("/v1/login/google",
             {{"titleId", "LAPIDA"}, {"serverAuthCode", code}});  // reuse, refused
    // Puts the ticket in the query string as well as the header, so a log that writes the full
    // request target would be caught.
    srv.get("/v1/account?ticket=" + a.ticket, a.ticket);
    auto lines = srv.logLines();
    ASSERT_FALSE(lines.empty()) << "the access log is on";
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(a.ticket), std::string::npos) << line;
        EXPECT_EQ(line.find(a.secret), std::string::npos) << line;
        // Looks for 20 characters from inside the code, so a line that holds only part of it,
        // without its start or end, fails too.
        EXPECT_EQ(line.find(code.substr(3, 20)), std::string::npos) << line;
    }
}

TEST(EmbeddedServer, StartsOnAFreePortAndKeepsItsDataAndKey) {
    test::TempDir dir;
    // The test never creates the "data" folder, so start has to make it before it can open the
    // database.
    auto db = dir.path() / "data" / "backend.db";
    std::string ticket, playerId;
    EmbeddedServer server;
    int port = server.start(db, dir.path());
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port));
    // A second start while running must throw and leave the running server alone: the requests
    // below still use the first port.
    EXPECT_THROW(server.start(db, dir.path()), std::logic_error);
    {
        // The client lives in this block so that its connection is gone before the server is
        // stopped.
        httplib::Client cli("127.0.0.1", port);
        auto code = cli.Post("/v1/dev/sign-in", R"({"account":"ana"})", "application/json");
        ASSERT_TRUE(code);
        auto login = cli.Post("/v1/login/google",
                              Json{{"titleId", "LAPIDA"},
                                   {"serverAuthCode", Json::parse(code->body)["serverAuthCode"]},
                                   {"createAccount", true}}
                                  .dump(),
                              "application/json");
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 200) << login->body;
        ticket = Json::parse(login->body)["sessionTicket"];
    }
    // Reads the key while the first run is up, to compare it with the file after the restart.
    std::string key = [&] {
        std::ifstream in(db.string() + ".auth-key");
        std::string k;
        in >> k;
        return k;
    }();
    server.stop();
    EXPECT_FALSE(server.running());
    // Stopping a server that is already stopped must be harmless.
    server.stop();

    // The port is chosen anew on each start, so a second client is needed; the database path stays
    // the same, which is what lets the old ticket work.
    int port2 = server.start(db, dir.path());
    httplib::Client cli("127.0.0.1", port2);
    auto info = cli.Get("/v1/account", {{"Authorization", "Bearer " + ticket}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200) << "the session survived the restart";
    std::ifstream in(db.string() + ".auth-key");
    std::string again;
    in >> again;
    // A start that made a fresh key each time would fail here, even though the session itself
    // lives in the database.
    EXPECT_EQ(again, key);
}

}  // namespace
}  // namespace lapida::server
