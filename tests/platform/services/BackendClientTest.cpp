// The game's backend client and Google sign-in stand-in against a real backend on loopback
// (a temporary SQLite file): every role, the error path, session renewal, and a server that is
// down.
#include <gtest/gtest.h>

#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/services/BackendClient.h"
#include "platform/services/GoogleSignIn.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"

namespace lapida::services {
namespace {

using server::test::TestServer;

using lapida::test::pumpUntil;

// Runs one call and waits for its single answer: the result, or the error.
template <class T>
struct Outcome {
    // Holds what one call answered. Both handlers capture this, so the object must stay where it
    // is and outlive the call.
    std::optional<T> result;
    std::optional<BackendError> error;
    int answers = 0;
    bool onMainThread = true;
    ResultHandler<T> ok() {
        return [this](const T& v) {
            result = v;
            // Results and errors share one count, so a call that gives both is caught as two
            // answers.
            ++answers;
            onMainThread = onMainThread && isMainThread();
        };
    }
    ErrorHandler fail() {
        return [this](const BackendError& e) {
            error = e;
            ++answers;
            onMainThread = onMainThread && isMainThread();
        };
    }
    // Returns true when exactly one answer came, on the main thread. That answer may be a result
    // or an error, so callers still have to check which one is set.
    bool wait() {
        bool got = pumpUntil([&] { return answers > 0; });
        drainMainThreadQueue();  // a second answer would show up here
        return got && answers == 1 && onMainThread;
    }
};

class BackendClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // isMainThread() in the handlers depends on the thread marked here, so this comes before
        // any call is made.
        setMainThread();
        Log::setConsoleEnabled(false);
        // The sign-in object is shared by the whole process; resetting it before and after keeps
        // one test's account and settings out of the next.
        GoogleSignIn::reset();
    }
    void TearDown() override {
        Log::setConsoleEnabled(true);
        GoogleSignIn::reset();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(srv.port()); }
    // Logs in and waits for the answer. A failure is recorded with its report and gives a default
    // LoginResult, since a fatal ASSERT cannot be used in a function that returns a value.
    LoginResult deviceLogin(BackendClient& c, const std::string& id, const std::string& secret) {
        Outcome<LoginResult> o;
        c.loginWithDevice(id, secret, true, o.ok(), o.fail());
        EXPECT_TRUE(o.wait());
        EXPECT_TRUE(o.result) << (o.error ? o.error->report : "");
        return o.result.value_or(LoginResult{});
    }
    int countLog(const std::string& what) {
        int n = 0;
        for (const auto& l : srv.logLines()) n += l.find(what) != std::string::npos;
        return n;
    }

    TestServer srv{[](server::ServerSettings& s) { s.devSignIn = true; }};
};

const std::string kSecret(64, 'c');

// The calls build on each other: the login identifies the player, the display name appears in the
// leaderboard, and the ranking values are created before a record is set and read back. Moving a
// step would change what the later ones find.
TEST_F(BackendClientTest, EveryRoleAnswersOnceOnTheMainThread) {
    BackendClient c(base());
    EXPECT_FALSE(c.loggedIn());
    Outcome<LoginResult> login;
    c.loginWithDevice("device-one", kSecret, true, login.ok(), login.fail());
    EXPECT_EQ(login.answers, 0) << "never inside the call";
    ASSERT_TRUE(login.wait());
    ASSERT_TRUE(login.result);
    EXPECT_TRUE(login.result->newlyCreated);
    EXPECT_EQ(c.playerId(), login.result->playerId);
    EXPECT_TRUE(c.loggedIn());

    Outcome<AccountInfo> info;
    c.getAccountInfo(info.ok(), info.fail());
    ASSERT_TRUE(info.wait());
    EXPECT_EQ(info.result->playerId, login.result->playerId);
    EXPECT_FALSE(info.result->googleLinked);
    EXPECT_FALSE(info.result->titleDisplayName) << "no name yet";

    std::string defaultName = login.result->playerId.substr(0, 10);
    Outcome<DisplayNameResult> name;
    c.updateDisplayName(defaultName, name.ok(), name.fail());
    ASSERT_TRUE(name.wait());
    EXPECT_EQ(name.result->displayName, defaultName);

    Outcome<FunctionResult> ranking;
    c.executeFunction("createRankingValues", nlohmann::json::object(), true, ranking.ok(),
                      ranking.fail());
    ASSERT_TRUE(ranking.wait());
    // Four values are created, and the statistics query below has to list the same number.
    EXPECT_EQ(ranking.result->result["created"], 4);

    Outcome<Empty> save;
    c.updateUserData({{"Monedas", "350"}, {"FirstGame", "True"}}, save.ok(), save.fail());
    ASSERT_TRUE(save.wait());
    ASSERT_TRUE(save.result);

    Outcome<UserDataResult> data;
    c.getUserData(login.result->playerId, data.ok(), data.fail());
    ASSERT_TRUE(data.wait());
    ASSERT_TRUE(data.result->data);
    EXPECT_EQ(data.result->data->at("Monedas").value, "350");
    EXPECT_EQ(data.result->data->at("FirstGame").value, "True");

    Outcome<FunctionResult> record;
    // The keys sent begin with a small letter and the statistics read back with a capital one.
    // Both records get 75, so either ranking shows the same value.
    c.executeFunction("setMap1Record", {{"map1_Puntuation", 75}, {"map1_Time", 75}}, true,
                      record.ok(), record.fail());
    ASSERT_TRUE(record.wait());

    Outcome<StatisticsResult> stats;
    c.getStatistics(stats.ok(), stats.fail());
    ASSERT_TRUE(stats.wait());
    ASSERT_EQ(stats.result->statistics.size(), 4u);
    EXPECT_EQ(stats.result->statistics[0].statisticName, "Map1_Puntuation");
    EXPECT_EQ(stats.result->statistics[0].value, 75);

    Outcome<LeaderboardResult> top;
    c.getLeaderboard("Map1_Puntuation", 8, 0, top.ok(), top.fail());
    ASSERT_TRUE(top.wait());
    ASSERT_EQ(top.result->leaderboard.size(), 1u);
    EXPECT_EQ(top.result->leaderboard[0].displayName, defaultName);
    EXPECT_EQ(top.result->leaderboard[0].position, 0);
    EXPECT_EQ(top.result->leaderboard[0].statValue, 75);

    Outcome<LeaderboardResult> around;
    // With no player id the ranking is centred on the caller; the second query names the same
    // player explicitly and must find that row too.
    c.getLeaderboardAroundPlayer("Map1_Time", 1, std::nullopt, around.ok(), around.fail());
    ASSERT_TRUE(around.wait());
    EXPECT_EQ(around.result->leaderboard.at(0).playerId, login.result->playerId);
    Outcome<LeaderboardResult> aroundOther;
    c.getLeaderboardAroundPlayer("Map1_Time", 1, login.result->playerId, aroundOther.ok(),
                                 aroundOther.fail());
    ASSERT_TRUE(aroundOther.wait());
    EXPECT_EQ(aroundOther.result->leaderboard.at(0).statValue, 75);
}

TEST_F(BackendClientTest, ErrorsCarryAMessageAndAFullReport) {
    BackendClient c(base());
    Outcome<AccountInfo> early;
    // No login has been made on this client, and the refusal still comes through the error handler
    // like any other.
    c.getAccountInfo(early.ok(), early.fail());
    ASSERT_TRUE(early.wait());
    ASSERT_TRUE(early.error);
    EXPECT_EQ(early.error->code, "not_logged_in");

    deviceLogin(c, "device-two", kSecret);
    Outcome<DisplayNameResult> bad;
    c.updateDisplayName("ab", bad.ok(), bad.fail());
    ASSERT_TRUE(bad.wait());
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->code, "invalid_display_name");
    EXPECT_EQ(bad.error->httpStatus, 400);
    EXPECT_FALSE(bad.error->networkFailure);
    EXPECT_FALSE(bad.error->message.empty());
    // The report has to name the request path, the HTTP status and the message, so that the
    // failing call can be recognised from it.
    const std::string& report = bad.error->generateErrorReport();
    EXPECT_NE(report.find("/v1/account/display-name"), std::string::npos) << report;
    EXPECT_NE(report.find("HTTP 400"), std::string::npos) << report;
    EXPECT_NE(report.find(bad.error->message), std::string::npos) << report;

    Outcome<LoginResult> wrong;
    BackendClient other(base());
    // The account already exists with kSecret, so a different secret for the same device id must
    // be refused.
    other.loginWithDevice("device-two", std::string(64, 'd'), true, wrong.ok(), wrong.fail());
    ASSERT_TRUE(wrong.wait());
    ASSERT_TRUE(wrong.error);
    EXPECT_EQ(wrong.error->code, "invalid_credentials");
    EXPECT_EQ(wrong.error->report.find(std::string(64, 'd')), std::string::npos)
        << "no secret in a report";
}

TEST_F(BackendClientTest, AnExpiredSessionIsRenewedOnceAndTheCallRepeated) {
    BackendClient c(base());
    deviceLogin(c, "device-three", kSecret);
    // Moves the server's clock 5 seconds past the session lifetime, so the session expires without
    // a real wait.
    srv.advance(std::chrono::seconds(srv.settings().sessionLifetimeSeconds + 5));
    // Two calls at once: one renewal serves both.
    Outcome<AccountInfo> a;
    Outcome<StatisticsResult> b;
    // Both requests are issued before either answer is waited for, so both can meet the expired
    // session.
    c.getAccountInfo(a.ok(), a.fail());
    c.getStatistics(b.ok(), b.fail());
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    EXPECT_TRUE(a.result) << (a.error ? a.error->report : "");
    EXPECT_TRUE(b.result) << (b.error ? b.error->report : "");
    // Two renewals would make this 3. The status is part of the searched text, so only successful
    // logins count.
    EXPECT_EQ(countLog("POST /v1/login/device 200"), 2) << "the first login and one renewal";
}

TEST_F(BackendClientTest, GoogleSignInStandInLogsInLinksAndRenews) {
    // This reference is kept across initializeInstance() and activate() below, so the test relies
    // on both working on the same object and leaving its URL and account name in place.
    auto& g = GoogleSignIn::instance();
    g.setBackendUrl(base());
    g.setAccountName("ana");
    std::optional<std::pair<bool, std::string>> first;
    // Sign-in is tried too early on purpose: the callback must still run, with false and a reason.
    g.authenticate([&](bool ok, const std::string& e) { first.emplace(ok, e); });
    ASSERT_TRUE(pumpUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(first->first) << "not initialised and activated";
    EXPECT_FALSE(first->second.empty());

    GoogleSignIn::initializeInstance(GoogleSignInConfiguration::Builder()
                                         .addOauthScope("profile")
                                         .requestServerAuthCode(false)
                                         .build());
    GoogleSignIn::setDebugLogEnabled(true);
    GoogleSignIn::activate();
    std::optional<bool> signedIn;
    g.authenticate([&](bool ok, const std::string&) { signedIn = ok; });
    ASSERT_TRUE(pumpUntil([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(*signedIn);
    std::string code = g.serverAuthCode();
    EXPECT_FALSE(code.empty());

    // Link a device account to it, then reach the same account through the Google login.
    BackendClient device(base());
    std::string player = deviceLogin(device, "device-four", kSecret).playerId;
    Outcome<Empty> link;
    // Linking spends the code, which is why the Google login with the same code further down is
    // refused.
    device.linkGoogle(code, link.ok(), link.fail());
    ASSERT_TRUE(link.wait());
    ASSERT_TRUE(link.result) << link.error->report;

    BackendClient google(base());
    google.setTitleId("LAPIDA");
    // Renewing a Google session needs a new code, because the earlier one is spent. The source
    // signs in again and passes the code on, or nullopt if that failed; give is copied into the
    // callback because it can run after this function has returned.
    google.setAuthCodeSource([&](std::function<void(std::optional<std::string>)> give) {
        g.authenticate([&, give](bool ok, const std::string&) {
            give(ok ? std::optional<std::string>(g.serverAuthCode()) : std::nullopt);
        });
    });
    Outcome<LoginResult> reused;
    google.loginWithGoogle("LAPIDA", code, false, reused.ok(), reused.fail());
    ASSERT_TRUE(reused.wait());
    EXPECT_EQ(reused.error->code, "invalid_auth_code") << "a code works once";
    // Cleared first, or pumpUntil() would see the old value and return before the new sign-in has
    // answered.
    signedIn.reset();
    g.authenticate([&](bool ok, const std::string&) { signedIn = ok; });
    ASSERT_TRUE(pumpUntil([&] { return signedIn.has_value(); }));
    Outcome<LoginResult> login;
    google.loginWithGoogle("LAPIDA", g.serverAuthCode(), false, login.ok(), login.fail());
    ASSERT_TRUE(login.wait());
    ASSERT_TRUE(login.result);
    EXPECT_EQ(login.result->playerId, player);

    // Both sessions expire here, so the Google client below has to renew through its code source.
    srv.advance(std::chrono::seconds(srv.settings().sessionLifetimeSeconds + 5));
    Outcome<AccountInfo> info;
    google.getAccountInfo(info.ok(), info.fail());
    ASSERT_TRUE(info.wait());
    ASSERT_TRUE(info.result) << info.error->report;
    EXPECT_TRUE(info.result->googleLinked);

    Outcome<Empty> unlink;
    device.unlinkGoogle(unlink.ok(), unlink.fail());  // the device session expired too: renewed
    ASSERT_TRUE(unlink.wait());
    EXPECT_TRUE(unlink.result);
}

TEST(BackendClientDown, TheErrorHandlerRunsOnTheMainThreadWhenNoServerAnswers) {
    // This test uses no fixture and starts no server, so it marks the main thread and resets the
    // sign-in object itself.
    setMainThread();
    int port = lapida::test::closedLoopbackPort();
    BackendClient c("http://127.0.0.1:" + std::to_string(port));
    Outcome<LoginResult> o;
    c.loginWithDevice("device-five", kSecret, true, o.ok(), o.fail());
    EXPECT_EQ(o.answers, 0);
    ASSERT_TRUE(o.wait());
    ASSERT_TRUE(o.error);
    EXPECT_TRUE(o.error->networkFailure);
    // No HTTP response arrived, so the status is 0, and networkFailure tells this case from an
    // error sent by the server.
    EXPECT_EQ(o.error->httpStatus, 0);
    EXPECT_EQ(o.error->code, "network_error");
    EXPECT_NE(o.error->report.find("/v1/login/device"), std::string::npos);
    EXPECT_FALSE(c.loggedIn());

    GoogleSignIn::reset();
    GoogleSignIn::initializeInstance(
        GoogleSignInConfiguration::Builder().requestServerAuthCode(false).build());
    GoogleSignIn::activate();
    GoogleSignIn::instance().setBackendUrl("http://127.0.0.1:" + std::to_string(port));
    std::optional<std::string> error;
    // A success would store an empty string, which the check below rejects, so one variable covers
    // both outcomes.
    GoogleSignIn::instance().authenticate(
        [&](bool ok, const std::string& e) { error = ok ? "" : e; });
    ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
    EXPECT_FALSE(error->empty());
    GoogleSignIn::reset();
}

}  // namespace
}  // namespace lapida::services
