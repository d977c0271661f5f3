// The daily reward renews at a player's first login of a new UTC day, with the server's clock
// moved across midnight.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/DailyRenewal.h"

namespace lapida::server {
namespace {

using test::Json;
using test::TestServer;
using namespace std::chrono_literals;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

std::int64_t systemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(DailyRenewal, UtcDays) {
    EXPECT_EQ(utcDay(0), 0);
    EXPECT_EQ(utcDay(kDayMs - 1), 0);
    EXPECT_EQ(utcDay(kDayMs), 1);
    EXPECT_EQ(utcDay(-1), -1);
}

TEST(DailyRenewal, TheFirstLoginOfANewUtcDayClearsTheClaimedFlag) {
    TestServer srv;
    // Five minutes before the next UTC midnight.
    std::int64_t now = systemMs();
    srv.advance(std::chrono::milliseconds((utcDay(now) + 1) * kDayMs - 5 * 60 * 1000 - now));
    auto p = srv.newPlayer();
    ASSERT_FALSE(p.ticket.empty());
    auto login = [&] {
        auto r = srv.post("/v1/login/device", {{"deviceId", p.deviceId}, {"installSecret", p.secret}});
        EXPECT_EQ(r.status, 200);
        return r.body.value("sessionTicket", "");
    };
    auto flags = [&](const std::string& ticket) {
        return srv.post("/v1/user-data/get", Json::object(), ticket).body["data"];
    };
    ASSERT_EQ(srv.post("/v1/user-data/update",
                       {{"data", {{"RecompensaDiaria", "True"}, {"Monedas", "350"}}}}, p.ticket)
                  .status,
              200);

    std::string t = login();
    EXPECT_EQ(flags(t)["RecompensaDiaria"]["value"], "True") << "same day: stays claimed";

    srv.advance(10min);  // past midnight
    t = login();
    Json d = flags(t);
    EXPECT_EQ(d["RecompensaDiaria"]["value"], "False") << "a new day: the reward is back";
    EXPECT_EQ(d["Monedas"]["value"], "350") << "nothing else changes";

    // Claimed again on the new day: later logins that day leave it claimed.
    srv.post("/v1/user-data/update", {{"data", {{"RecompensaDiaria", "True"}}}}, t);
    srv.advance(12h);
    t = login();
    EXPECT_EQ(flags(t)["RecompensaDiaria"]["value"], "True");

    // Not logged in for days: the first login clears it once.
    srv.advance(72h);
    t = login();
    EXPECT_EQ(flags(t)["RecompensaDiaria"]["value"], "False");
}

TEST(DailyRenewal, ANewAccountGetsNoFlagWritten) {
    TestServer srv;
    auto p = srv.newPlayer();
    EXPECT_EQ(srv.post("/v1/user-data/get", Json::object(), p.ticket).body["data"], Json::object());
}

}  // namespace
}  // namespace lapida::server
