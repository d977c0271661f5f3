// Every call that needs a session, asked without one, with a forged or an expired ticket, and
// with another player's ticket: refused with the right code, and one player never reaches
// another's data.
#include <gtest/gtest.h>

#include "Reliability.h"
#include "server/TestServer.h"

namespace lapida::reliability {
namespace {

using server::test::Json;
using server::test::Reply;
using server::test::TestServer;

struct Call {
    const char* method;
    const char* path;
    // Null stands for a call without a body, as the GET entries have. An empty object is
    // different: it is sent as a body.
    Json body;
};

// The session calls of the API, each with a body it would accept.
std::vector<Call> sessionCalls() {
    // The list is kept by hand, so a new session call is covered by both tests only once it is
    // added here.
    return {
        {"POST", "/v1/account/link-google", {{"serverAuthCode", "v1.x.y"}}},
        {"POST", "/v1/account/unlink-google", Json::object()},
        {"GET", "/v1/account", nullptr},
        {"POST", "/v1/account/display-name", {{"displayName", "Intruso"}}},
        {"POST", "/v1/user-data/get", Json::object()},
        {"POST", "/v1/user-data/update", {{"data", {{"Monedas", "999999"}}}}},
        {"GET", "/v1/statistics", nullptr},
        {"POST",
         "/v1/functions/execute",
         {{"functionName", "setMap1Record"},
          {"functionParameter", {{"map1_Puntuation", 99999}, {"map1_Time", 1}}}}},
        {"POST", "/v1/leaderboard", {{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 8}}},
        {"POST",
         "/v1/leaderboard/around-player",
         {{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 3}}},
    };
}

Reply send(TestServer& srv, const Call& c, const std::string& ticket) {
    // A null body is sent as empty text, because dump() would turn it into the word null.
    return srv.send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), ticket);
}

TEST(AuthorizationMatrix, EverySessionCallRefusesWhatIsNotALiveSession) {
    TestServer srv;
    auto a = srv.newPlayer();
    std::string forged = a.ticket;
    // Changes one character to one that surely differs, A to B and anything else to A. The length
    // stays that of a real ticket, so the refusal cannot come from its size.
    forged[0] = forged[0] == 'A' ? 'B' : 'A';
    for (const auto& c : sessionCalls()) {
        std::string what = std::string(c.method) + " " + c.path;
        Reply none = send(srv, c, "");
        EXPECT_EQ(none.status, 401) << what;
        EXPECT_EQ(none.code(), "missing_session") << what;
        EXPECT_EQ(send(srv, c, forged).code(), "invalid_session") << what;
        EXPECT_EQ(send(srv, c, "short").code(), "invalid_session") << what;
        EXPECT_EQ(send(srv, c, std::string(300, 'x')).code(), "invalid_session") << what;
    }
    // One second past the lifetime. This comes after the first loop because from here on the
    // genuine ticket is expired too, and it must get its own code instead of invalid_session.
    srv.advance(std::chrono::seconds(srv.settings().sessionLifetimeSeconds + 1));
    for (const auto& c : sessionCalls())
        EXPECT_EQ(send(srv, c, a.ticket).code(), "session_expired") << c.path;
}

TEST(AuthorizationMatrix, APlayerNeverReachesAnotherPlayersData) {
    TestServer srv;
    auto a = srv.newPlayer();
    auto b = srv.newPlayer();
    // B gets values that differ from those in sessionCalls: 5 against 999999 coins, 10 against
    // 99999 points, Bea against Intruso. A write by A that landed on B would therefore show in the
    // snapshot.
    srv.post("/v1/user-data/update", {{"data", {{"Monedas", "5"}}}}, b.ticket);
    srv.post("/v1/functions/execute",
             {{"functionName", "setMap1Record"},
              {"functionParameter", {{"map1_Puntuation", 10}, {"map1_Time", 3}}}},
             b.ticket);
    srv.post("/v1/account/display-name", {{"displayName", "Bea"}}, b.ticket);
    // Reads B's state with B's own ticket. Comparing whole replies works only while they hold
    // nothing that changes by itself between two reads.
    auto snapshot = [&] {
        return std::vector<Json>{srv.post("/v1/user-data/get", Json::object(), b.ticket).body,
                                 srv.get("/v1/statistics", b.ticket).body,
                                 srv.get("/v1/account", b.ticket).body};
    };
    auto before = snapshot();

    // A, with its own ticket, names B wherever a call takes a player.
    Reply read = srv.post("/v1/user-data/get", {{"playerId", b.playerId}}, a.ticket);
    EXPECT_EQ(read.status, 403);
    EXPECT_EQ(read.code(), "forbidden");
    // Taken by copy because the body is edited. Calls with a null body have no object to extend
    // and go out unchanged.
    for (auto c : sessionCalls()) {
        if (c.body.is_object()) c.body["playerId"] = b.playerId;
        Reply r = send(srv, c, a.ticket);
        // Success is not required, since naming B may rightly be refused: user-data/get answers
        // 403. Only session errors and server errors are ruled out.
        EXPECT_TRUE(r.code() != "missing_session" && r.code() != "invalid_session" &&
                    r.code() != "session_expired")
            << c.path << ": a live session";
        EXPECT_LT(r.status, 500) << c.path << " " << r.text;
    }
    EXPECT_EQ(snapshot(), before) << "B's data is as B left it";
    // The boards are public: A sees B there, by id, and that is all.
    Reply around = srv.post(
        "/v1/leaderboard/around-player",
        {{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 1}, {"playerId", b.playerId}},
        a.ticket);
    ASSERT_EQ(around.status, 200);
    // With one result asked for, the single entry must be B, the player named, and not A, who is
    // asking.
    EXPECT_EQ(around.body["leaderboard"][0]["playerId"], b.playerId);
}

}  // namespace
}  // namespace lapida::reliability
