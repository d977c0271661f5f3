// Two server instances over one PostgreSQL database, as a deployment runs them: what one
// instance did holds on the other (sessions, spent auth codes, names, records).
#include <gtest/gtest.h>

#include "TestPostgres.h"
#include "TestServer.h"
#include "server/PostgresStorage.h"

namespace lapida::server {
namespace {

using test::Json;
using test::Reply;
using test::TestServer;

TEST(ScaleOut, TwoInstancesShareEverythingThatMatters) {
    auto& pg = test::TestPostgres::shared();
    if (!pg.available()) GTEST_SKIP() << pg.reason();
    std::string url = pg.newDatabase();
    // One key is made before the lambda and captured by value, so both instances get the same
    // bytes. Calling randomBytes inside the lambda would give each instance a key of its own.
    std::string key = randomBytes(32);
    auto tweak = [key](ServerSettings& s) {
        s.devSignIn = true;
        s.authCodeKey = key;  // instances share the key through their configuration
    };
    // Each instance opens its own storage object on the same URL, so besides the settings only the
    // database links the two.
    TestServer a(tweak, std::make_shared<PostgresStorage>(url));
    TestServer b(tweak, std::make_shared<PostgresStorage>(url));

    auto player = a.newPlayer();
    ASSERT_FALSE(player.ticket.empty());
    EXPECT_EQ(b.get("/v1/account", player.ticket).status, 200) << "a session made on A works on B";
    Reply relogin = b.post("/v1/login/device",
                           {{"deviceId", player.deviceId}, {"installSecret", player.secret}});
    EXPECT_EQ(relogin.body["playerId"], player.playerId);
    EXPECT_FALSE(relogin.body["newlyCreated"].get<bool>());

    std::string code = a.post("/v1/dev/sign-in", {{"account", "ana"}}).body["serverAuthCode"];
    Reply first =
        b.post("/v1/login/google",
               {{"titleId", "LAPIDA"}, {"serverAuthCode", code}, {"createAccount", true}});
    ASSERT_EQ(first.status, 200) << first.text;
    // The code was issued by A and spent on B, so A can refuse it only by finding the use that B
    // recorded.
    Reply again =
        a.post("/v1/login/google",
               {{"titleId", "LAPIDA"}, {"serverAuthCode", code}, {"createAccount", true}});
    EXPECT_EQ(again.code(), "invalid_auth_code") << "spent on B, refused on A";
    std::string ana = first.body["sessionTicket"];

    EXPECT_EQ(
        a.post("/v1/account/display-name", {{"displayName", "Calavera"}}, player.ticket).status,
        200);
    // The two names differ only in case and arrive through different instances, so the name check
    // must ignore case and look in the shared database.
    EXPECT_EQ(b.post("/v1/account/display-name", {{"displayName", "CALAVERA"}}, ana).code(),
              "display_name_taken");

    for (auto* srv : {&a, &b}) {
        srv->post("/v1/functions/execute", {{"functionName", "createRankingValues"}},
                  srv == &a ? player.ticket : ana);
    }
    // Both runs score 40 points, with times 9 and 3. The slower run is stored first and must still
    // lead: equal points are ordered by when the record was set, not by the run's time.
    a.post("/v1/functions/execute",
           {{"functionName", "setMap2Record"},
            {"functionParameter", {{"map2_Puntuation", 40}, {"map2_Time", 9}}}},
           player.ticket);
    b.post("/v1/functions/execute",
           {{"functionName", "setMap2Record"},
            {"functionParameter", {{"map2_Puntuation", 40}, {"map2_Time", 3}}}},
           ana);
    Reply top = b.post("/v1/leaderboard",
                       {{"statisticName", "Map2_Puntuation"}, {"maxResultsCount", 8}}, ana);
    ASSERT_EQ(top.body["leaderboard"].size(), 2u);
    EXPECT_EQ(top.body["leaderboard"][0]["playerId"], player.playerId)
        << "the tie goes to the earlier record";
    EXPECT_EQ(top.body["leaderboard"][0]["displayName"], "Calavera");
    // Comparing whole bodies covers order, positions and names at once, whoever asks and through
    // whichever instance.
    EXPECT_EQ(a.post("/v1/leaderboard",
                     {{"statisticName", "Map2_Puntuation"}, {"maxResultsCount", 8}}, player.ticket)
                  .body,
              top.body);

    // The explicit length 4 keeps '1', NUL, space and '2'. Built from the literal alone, the
    // string would end at the NUL and the request would carry a plain "1".
    Reply nul = a.post("/v1/user-data/update", {{"data", {{"Monedas", std::string("1\0 2", 4)}}}},
                       player.ticket);
    EXPECT_EQ(nul.status, 400) << "a NUL would be cut short by the database";
}

}  // namespace
}  // namespace lapida::server
