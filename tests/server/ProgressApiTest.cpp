// End to end over loopback HTTP: user data, statistics, server functions, leaderboards.
#include <gtest/gtest.h>

#include "TestServer.h"

namespace lapida::server {
namespace {

using test::Json;
using test::Reply;
using test::TestServer;

// Checks the player-progress endpoints by sending real HTTP requests to a TestServer that each
// test starts for itself, so no state carries over between tests. Players come from newPlayer, and
// their tickets say who is asking; the tests then compare status, error code and JSON body. Server
// functions are called through execute, and stats reads their effect back as a name-to-value map.
// The leaderboard tests share a fixture that builds its board with those same calls, so they
// depend on display names, ranking values and map records working first.
TEST(UserData, UpdatesMergeAndReadsAreOwnOnly) {
    TestServer srv;
    auto a = srv.newPlayer();
    auto b = srv.newPlayer();
    ASSERT_EQ(
        srv.post("/v1/user-data/update", {{"data", {{"Monedas", "120"}, {"RamaB", "0"}}}}, a.ticket)
            .status,
        200);
    // This second update overlaps the first in one key only: Monedas goes from 120 to 125,
    // FirstGame is new, and RamaB is left out on purpose to show that it keeps its "0".
    ASSERT_EQ(srv.post("/v1/user-data/update",
                       {{"data", {{"Monedas", "125"}, {"FirstGame", "False"}}}}, a.ticket)
                  .status,
              200);
    Reply got = srv.post("/v1/user-data/get", {{"playerId", a.playerId}}, a.ticket);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.body["data"], Json::parse(R"({"Monedas":{"value":"125"},"RamaB":{"value":"0"},
                                               "FirstGame":{"value":"False"}})"))
        << "keys not named in an update stay";
    EXPECT_EQ(srv.post("/v1/user-data/get", Json::object(), a.ticket).body, got.body)
        << "no id means one's own";

    // Asking for another player's id is an error, not an empty result. The read that follows, with
    // b's ticket and no id, must still give an empty object, so nothing written by a shows up
    // under b.
    Reply other = srv.post("/v1/user-data/get", {{"playerId", a.playerId}}, b.ticket);
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.code(), "forbidden");
    EXPECT_EQ(srv.post("/v1/user-data/get", Json::object(), b.ticket).body["data"], Json::object());
}

TEST(UserData, RefusesWhatDoesNotFit) {
    TestServer srv;
    auto a = srv.newPlayer();
    const auto& st = srv.settings();
    // The loop runs to `<=`, so this holds exactly one key more than a single update may carry.
    // The names and values are valid in themselves, which leaves the count as the reason to
    // refuse.
    Json many = Json::object();
    for (std::size_t i = 0; i <= st.maxUserDataKeysPerUpdate; ++i)
        many["k" + std::to_string(i)] = "v";
    struct Case {
        Json body;
        std::string code;
    };
    // Values must be strings, so the number 1 and null are refused like a missing "data". Keys may
    // not hold a space or run one character over their limit. An overlong value and too many keys
    // have codes of their own; the last case shows that keysToRemove is refused even beside an
    // empty "data".
    const std::vector<Case> cases = {
        {Json::object(), "invalid_request"},
        {{{"data", "Monedas=1"}}, "invalid_request"},
        {{{"data", {{"Monedas", 1}}}}, "invalid_request"},
        {{{"data", {{"Monedas", nullptr}}}}, "invalid_request"},
        {{{"data", {{"bad key", "1"}}}}, "invalid_request"},
        {{{"data", {{std::string(st.maxUserDataKeyChars + 1, 'k'), "1"}}}}, "invalid_request"},
        {{{"data", {{"Big", std::string(st.maxUserDataValueChars + 1, 'v')}}}}, "value_too_long"},
        {{{"data", many}}, "too_many_keys"},
        {{{"data", Json::object()}, {"keysToRemove", {"Monedas"}}}, "invalid_request"},
    };
    for (const auto& c : cases) {
        Reply r = srv.post("/v1/user-data/update", c.body, a.ticket);
        // The body is cut to 80 characters because some cases carry keys or values longer than the
        // server's limits, which would flood a failure message.
        EXPECT_EQ(r.status, 400) << c.body.dump().substr(0, 80);
        EXPECT_EQ(r.code(), c.code) << c.body.dump().substr(0, 80);
    }
    // The per-player total: fill to the limit across updates, then one more key is refused.
    for (std::size_t i = 0; i < st.maxUserDataKeys; i += 16) {
        // Sixteen keys go in each request to stay within the per-update limit, and std::min trims
        // the last batch: a total of 40 would be sent as 0-15, 16-31 and 32-39. The sum only comes
        // out right if none of the refused bodies above stored a key, because a leftover would
        // push the last batch over the total.
        Json d = Json::object();
        for (std::size_t k = i; k < std::min(i + 16, st.maxUserDataKeys); ++k)
            d["key" + std::to_string(k)] = "x";
        ASSERT_EQ(srv.post("/v1/user-data/update", {{"data", d}}, a.ticket).status, 200);
    }
    EXPECT_EQ(srv.post("/v1/user-data/update", {{"data", {{"oneMore", "x"}}}}, a.ticket).code(),
              "too_many_keys");
    EXPECT_EQ(srv.post("/v1/user-data/update", {{"data", {{"key0", "changed"}}}}, a.ticket).status,
              200)
        << "changing a held key adds none";
    // A value of exactly the maximum length is accepted, the counterpart of the `+ 1` case above.
    // It needs a new player, since a has no room left for another key.
    EXPECT_EQ(srv.post("/v1/user-data/update",
                       {{"data", {{"Exact", std::string(st.maxUserDataValueChars, 'v')}}}},
                       srv.newPlayer().ticket)
                  .status,
              200);
}

// Runs a server function by name for the ticket's owner and returns the raw reply; the function's
// own answer sits under body["result"]. The parameter is passed on as it is, so callers can also
// send an array or a plain string to test validation.
Reply execute(TestServer& srv, const std::string& ticket, const std::string& name,
              const Json& param) {
    return srv.post(
        "/v1/functions/execute",
        {{"functionName", name}, {"functionParameter", param}, {"generatePlayStreamEvent", true}},
        ticket);
}

// Reads the ticket owner's statistics into a map, so comparisons don't depend on the order in
// which the server lists them. A reply without "statistics" gives an empty map, because looping
// over a null JSON value does nothing.
std::map<std::string, std::int64_t> stats(TestServer& srv, const std::string& ticket) {
    std::map<std::string, std::int64_t> out;
    Reply r = srv.get("/v1/statistics", ticket);
    for (const auto& s : r.body["statistics"]) out[s["name"]] = s["value"];
    return out;
}

// Follows one player's statistics from none, through four zeros, to the best run on each map, and
// compares the whole map at the end so that a stray or missing entry shows up too.
TEST(ServerFunctions, RankingValuesAndRecordsKeepTheBetterRun) {
    TestServer srv;
    auto a = srv.newPlayer();
    EXPECT_TRUE(stats(srv, a.ticket).empty());
    Reply made = execute(srv, a.ticket, "createRankingValues", Json::object());
    ASSERT_EQ(made.status, 200) << made.text;
    EXPECT_EQ(made.body["result"]["created"], 4);
    std::map<std::string, std::int64_t> zero = {
        {"Map1_Puntuation", 0}, {"Map1_Time", 0}, {"Map2_Puntuation", 0}, {"Map2_Time", 0}};
    EXPECT_EQ(stats(srv, a.ticket), zero);

    Reply rec =
        execute(srv, a.ticket, "setMap1Record", {{"map1_Puntuation", 120}, {"map1_Time", 75}});
    ASSERT_EQ(rec.status, 200);
    EXPECT_TRUE(rec.body["result"]["updated"].get<bool>());
    // Equal points don't beat the record, even with another time: 120 in 500 s reports updated as
    // false, and the 75 s stay.
    EXPECT_FALSE(
        execute(srv, a.ticket, "setMap1Record", {{"map1_Puntuation", 120}, {"map1_Time", 500}})
            .body["result"]["updated"]
            .get<bool>());
    // Fewer points with a longer time must leave both values alone. If points and time were each
    // kept at their own maximum, Map1_Time would end at 900 instead of 75.
    execute(srv, a.ticket, "setMap1Record", {{"map1_Puntuation", 90}, {"map1_Time", 900}});
    execute(srv, a.ticket, "setMap2Record", {{"map2_Puntuation", 7}, {"map2_Time", 3}});
    // Creating the values again, now that records exist, must find all four present and create 0.
    // A call that reset them would show up as zeros in the comparison below.
    ASSERT_EQ(
        execute(srv, a.ticket, "createRankingValues", Json::object()).body["result"]["created"], 0);
    std::map<std::string, std::int64_t> want = {
        {"Map1_Puntuation", 120}, {"Map1_Time", 75}, {"Map2_Puntuation", 7}, {"Map2_Time", 3}};
    EXPECT_EQ(stats(srv, a.ticket), want)
        << "a worse or equal run changes nothing, the time travels with the points";
}

TEST(ServerFunctions, ValidateTheirArguments) {
    TestServer srv;
    auto a = srv.newPlayer();
    // The points allowed grow with the time as 204 * (seconds + 1). So 0 s allows 204 and 205 is
    // refused, and 10 s allows 2244 and 2245 is refused. 2147483648 is one past a signed 32-bit
    // integer; 2147483647 fits, yet is far too much for 0 s. The other cases cover missing,
    // mistyped, fractional, negative and extra arguments, the other map's names, and parameters
    // that aren't objects.
    const std::vector<std::pair<std::string, Json>> bad = {
        {"setMap1Record", Json::object()},
        {"setMap1Record", {{"map1_Puntuation", 10}}},
        {"setMap1Record", {{"map1_Puntuation", "10"}, {"map1_Time", 5}}},
        {"setMap1Record", {{"map1_Puntuation", 10.5}, {"map1_Time", 5}}},
        {"setMap1Record", {{"map1_Puntuation", -1}, {"map1_Time", 5}}},
        {"setMap1Record", {{"map1_Puntuation", 2147483648LL}, {"map1_Time", 5}}},
        {"setMap1Record", {{"map1_Puntuation", 10}, {"map1_Time", 5}, {"coins", 1}}},
        {"setMap1Record", {{"map1_Puntuation", 10}, {"map1_Time", 86401}}},     // more than a day
        {"setMap1Record", {{"map1_Puntuation", 205}, {"map1_Time", 0}}},        // 204 a second at most
        {"setMap2Record", {{"map2_Puntuation", 204 * 11 + 1}, {"map2_Time", 10}}},
        {"setMap1Record", {{"map1_Puntuation", 2147483647LL}, {"map1_Time", 0}}},
        {"setMap1Record", {{"map2_Puntuation", 10}, {"map2_Time", 5}}},
        {"setMap2Record", Json::array({10, 5})},
        {"createRankingValues", "x"},
    };
    for (const auto& [name, param] : bad) {
        Reply r = execute(srv, a.ticket, name, param);
        EXPECT_EQ(r.status, 400) << name << " " << param.dump();
        EXPECT_EQ(r.code(), "invalid_argument") << name << " " << param.dump();
    }
    EXPECT_TRUE(stats(srv, a.ticket).empty()) << "nothing refused was written";
    // The largest accepted claims: 204 points in 0 s, 2244 in 10 s and 17625804 in the full day of
    // 86400 s. They also show that a record can be set without calling createRankingValues first.
    for (auto [points, time] : {std::pair{204, 0}, std::pair{204 * 11, 10}, std::pair{204 * 86401, 86400}})
        EXPECT_EQ(execute(srv, a.ticket, "setMap1Record", {{"map1_Puntuation", points}, {"map1_Time", time}}).status,
                  200)
            << points << " in " << time << " s";
    // An unknown function name is a 404 with its own code, while a request that names no function
    // at all is an invalid_request.
    Reply unknown = execute(srv, a.ticket, "giveCoins", Json::object());
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), "function_not_found");
    EXPECT_EQ(srv.post("/v1/functions/execute", Json::object(), a.ticket).code(),
              "invalid_request");
}

// Gives each leaderboard test its own server and the same five-player board. By points the board
// reads Dos, Tres, Cuatro, Uno, Cinco.
class LeaderboardTest : public ::testing::Test {
  protected:
    TestServer srv;
    struct P {
        TestServer::Login login;
        std::string name;
    };
    // Kept in the order of creation, not of rank: players[0] is Uno, who stands at position 3, and
    // players[1] is Dos, who leads. The tests pick players by these indexes.
    std::vector<P> players;

    // Five players; points 50, 80, 80, 80, 20 set in that order (the three 80s tie).
    void SetUp() override {
        const std::vector<std::pair<std::string, int>> rows = {
            {"Uno", 50}, {"Dos", 80}, {"Tres", 80}, {"Cuatro", 80}, {"Cinco", 20}};
        for (const auto& [name, points] : rows) {
            P p{srv.newPlayer(), name};
            srv.post("/v1/account/display-name", {{"displayName", name}}, p.login.ticket);
            execute(srv, p.login.ticket, "createRankingValues", Json::object());
            // The time is half the points, so the Map1_Time board has known values too: 25 for
            // Uno, 40 for the three tied players and 10 for Cinco.
            execute(srv, p.login.ticket, "setMap1Record",
                    {{"map1_Puntuation", points}, {"map1_Time", points / 2}});
            players.push_back(p);
            std::this_thread::sleep_for(
                std::chrono::milliseconds(3));  // distinct times for the ties
        }
    }
    // Asks for a page of the Map1_Puntuation board with Uno's ticket. `start` counts from 0, so
    // top(2, 3) asks for the fourth and fifth places.
    Reply top(int count, int start = 0) {
        return srv.post("/v1/leaderboard",
                        {{"statisticName", "Map1_Puntuation"},
                         {"maxResultsCount", count},
                         {"startPosition", start}},
                        players[0].login.ticket);
    }
    static std::vector<std::string> names(const Reply& r) {
        std::vector<std::string> out;
        // An entry without a display name becomes "?", so it shows up as a mismatch in the
        // compared list.
        for (const auto& e : r.body["leaderboard"]) out.push_back(e.value("displayName", "?"));
        return out;
    }
};

TEST_F(LeaderboardTest, TopBreaksTiesByWhoGotThereFirstAndStopsAtTheLastPlayer) {
    Reply r = top(8);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(names(r), (std::vector<std::string>{"Dos", "Tres", "Cuatro", "Uno", "Cinco"}));
    // Tied players still get positions of their own, 0 to 4 without gaps or repeats.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.body["leaderboard"][i]["position"], i);
        EXPECT_TRUE(r.body["leaderboard"][i]["playerId"].is_string());
    }
    EXPECT_EQ(r.body["leaderboard"][0]["statValue"], 80);
    EXPECT_EQ(top(8).body, r.body) << "the same board twice";
    EXPECT_EQ(names(top(2, 3)), (std::vector<std::string>{"Uno", "Cinco"}));
    // The position counts from the top of the whole board, not of the page, so the first entry of
    // this page says 3.
    EXPECT_EQ(top(2, 3).body["leaderboard"][0]["position"], 3);
    // A start past the last player is a valid question with an empty answer, not an error.
    EXPECT_TRUE(top(8, 10).body["leaderboard"].empty());
    Reply none =
        srv.post("/v1/leaderboard", {{"statisticName", "Map2_Puntuation"}, {"maxResultsCount", 8}},
                 players[0].login.ticket);
    EXPECT_EQ(none.body["leaderboard"].size(), 5u) << "created at 0 for everyone";
}

TEST_F(LeaderboardTest, AroundThePlayerOrAnother) {
    // Leaves playerId out of the body when none is given, which makes the server centre the window
    // on the ticket's owner.
    auto around = [&](const std::string& ticket, int count,
                      const std::optional<std::string>& player) {
        Json body = {{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", count}};
        if (player) body["playerId"] = *player;
        return srv.post("/v1/leaderboard/around-player", body, ticket);
    };
    Reply own = around(players[0].login.ticket, 1, std::nullopt);
    ASSERT_EQ(own.status, 200) << own.text;
    ASSERT_EQ(own.body["leaderboard"].size(), 1u);
    EXPECT_EQ(own.body["leaderboard"][0]["displayName"], "Uno");
    EXPECT_EQ(own.body["leaderboard"][0]["position"], 3);
    EXPECT_EQ(own.body["leaderboard"][0]["statValue"], 50);

    // Uno asks about Cuatro, so the window follows the playerId and not the ticket. The expected
    // 40 is Cuatro's 80 points halved in SetUp.
    Reply time = srv.post("/v1/leaderboard/around-player",
                          {{"statisticName", "Map1_Time"},
                           {"maxResultsCount", 1},
                           {"playerId", players[3].login.playerId}},
                          players[0].login.ticket);
    EXPECT_EQ(time.body["leaderboard"][0]["displayName"], "Cuatro");
    EXPECT_EQ(time.body["leaderboard"][0]["statValue"], 40);

    // Tres is at position 1, so a window of 3 covers positions 0 to 2 with one neighbour on each
    // side. Dos, at position 0, has nobody above, and the window below shifts down to the same
    // three instead of shrinking to two.
    EXPECT_EQ(names(around(players[2].login.ticket, 3, std::nullopt)),
              (std::vector<std::string>{"Dos", "Tres", "Cuatro"}));
    EXPECT_EQ(names(around(players[1].login.ticket, 3, std::nullopt)),
              (std::vector<std::string>{"Dos", "Tres", "Cuatro"}))
        << "at the top the window reaches down";
    // A count larger than the board returns all five players, and an id that isn't on the board
    // gives an empty list instead of an error.
    EXPECT_EQ(around(players[0].login.ticket, 50, std::nullopt).body["leaderboard"].size(), 5u);
    EXPECT_TRUE(around(players[0].login.ticket, 1, std::string("0000000000000000"))
                    .body["leaderboard"]
                    .empty());
}

TEST_F(LeaderboardTest, RefusesBadQueries) {
    const std::string& t = players[0].login.ticket;
    // In order: no statistic, no count, a count of 0, a count of 101, a negative start and a
    // statistic name with a space. Both the name and the count are required; neither has a
    // default.
    for (const Json& body :
         {Json{{"maxResultsCount", 8}}, Json{{"statisticName", "Map1_Puntuation"}},
          Json{{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 0}},
          Json{{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 101}},
          Json{{"statisticName", "Map1_Puntuation"}, {"maxResultsCount", 8}, {"startPosition", -1}},
          Json{{"statisticName", "Map1 Puntuation"}, {"maxResultsCount", 8}}}) {
        Reply r = srv.post("/v1/leaderboard", body, t);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_EQ(r.code(), "invalid_request");
    }
}

}  // namespace
}  // namespace lapida::server
