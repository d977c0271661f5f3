// End to end over loopback HTTP: logins, sessions, account information, display names, Google.
#include <gtest/gtest.h>

#include "TestServer.h"

namespace lapida::server {
namespace {

using test::Reply;
using test::TestServer;

// The first login with an unknown device makes the account and ties it to the secret sent along.
// Later logins must bring the same secret, and createAccount then has no effect.
TEST(DeviceLogin, CreatesOnceThenNeedsTheInstallSecret) {
    TestServer srv;
    auto a = srv.newPlayer();
    ASSERT_FALSE(a.ticket.empty());
    EXPECT_TRUE(a.created);
    EXPECT_EQ(a.playerId.size(), 16u);
    // At six bits a character, 256 bits need 43 characters (42 would hold only 252).
    EXPECT_GE(a.ticket.size(), 43u) << "256 random bits";

    Reply again =
        srv.post("/v1/login/device",
                 {{"deviceId", a.deviceId}, {"installSecret", a.secret}, {"createAccount", true}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["playerId"], a.playerId);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    // Each login hands out a ticket of its own, even for the same player.
    EXPECT_NE(again.body["sessionTicket"], a.ticket);

    // As long as a real secret, so it passes the check of form and is refused for its value: 401,
    // not 400. Asking for createAccount must not replace the secret of a known device.
    std::string wrong = std::string(64, 'a');
    Reply replay =
        srv.post("/v1/login/device",
                 {{"deviceId", a.deviceId}, {"installSecret", wrong}, {"createAccount", true}});
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.code(), "invalid_credentials");

    Reply unknown =
        srv.post("/v1/login/device", {{"deviceId", "never-seen"}, {"installSecret", wrong}});
    EXPECT_EQ(unknown.status, 404) << "createAccount defaults to false";
    EXPECT_EQ(unknown.code(), "account_not_found");

    // Only the hash of the secret is kept.
    EXPECT_EQ(srv.storage().claimDevice(a.deviceId, "", "", false, 0).secretHash.find(a.secret),
              std::string::npos);
}

TEST(DeviceLogin, RefusesMalformedFields) {
    TestServer srv;
    std::string secret(64, 'b');
    // Each body breaks one rule and is otherwise valid, so a refusal can only come from that rule.
    // Wrong types are not converted: the number 12 is no device id and "yes" is no boolean.
    const std::vector<test::Json> bodies = {
        {{"installSecret", secret}},                       // no device id
        {{"deviceId", "d1"}},                              // no secret
        {{"deviceId", "d1"}, {"installSecret", "short"}},  // too short to be random
        {{"deviceId", "d 1"}, {"installSecret", secret}},  // bad character
        {{"deviceId", 12}, {"installSecret", secret}},     // not text
        {{"deviceId", "d1"}, {"installSecret", secret}, {"createAccount", "yes"}},
        {{"deviceId", std::string(129, 'd')}, {"installSecret", secret}},
    };
    for (const auto& b : bodies) {
        Reply r = srv.post("/v1/login/device", b);
        EXPECT_EQ(r.status, 400) << b.dump();
        EXPECT_EQ(r.code(), "invalid_request") << b.dump();
        EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
    }
}

TEST(Sessions, EveryPlayerCallNeedsALiveSession) {
    TestServer srv;
    auto a = srv.newPlayer();
    // The calls that act for a player. A new endpoint that needs a session belongs in this list
    // too.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GET", "/v1/account"},
        {"GET", "/v1/statistics"},
        {"POST", "/v1/account/display-name"},
        {"POST", "/v1/account/link-google"},
        {"POST", "/v1/account/unlink-google"},
        {"POST", "/v1/user-data/get"},
        {"POST", "/v1/user-data/update"},
        {"POST", "/v1/functions/execute"},
        {"POST", "/v1/leaderboard"},
        {"POST", "/v1/leaderboard/around-player"},
    };
    for (const auto& [method, path] : calls) {
        // The empty body lacks fields that some of these calls need, yet the answer is 401, so the
        // session is checked before the body.
        Reply none = srv.send(method, path, "{}");
        EXPECT_EQ(none.status, 401) << path;
        EXPECT_EQ(none.code(), "missing_session") << path;
        // One character changed (never to itself: a ticket may already start with 'A').
        Reply forged =
            srv.send(method, path, "{}", (a.ticket[0] == 'A' ? "B" : "A") + a.ticket.substr(1));
        EXPECT_EQ(forged.code(), "invalid_session") << path;
    }
    // The real ticket still works after all the forged ones.
    EXPECT_EQ(srv.get("/v1/account", a.ticket).status, 200);

    // One second past the lifetime. The server still tells an old ticket from an unknown one,
    // answering session_expired and not invalid_session.
    srv.advance(std::chrono::seconds(srv.settings().sessionLifetimeSeconds + 1));
    Reply expired = srv.get("/v1/account", a.ticket);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), "session_expired");
    // Leaves out createAccount, so success shows that the account outlived its session.
    Reply relog =
        srv.post("/v1/login/device", {{"deviceId", a.deviceId}, {"installSecret", a.secret}});
    ASSERT_EQ(relog.status, 200);
    EXPECT_EQ(srv.get("/v1/account", relog.body["sessionTicket"]).status, 200);
}

TEST(Account, TellsAbsentNameFromEmptyAndLinkState) {
    TestServer srv;
    auto a = srv.newPlayer();
    Reply info = srv.get("/v1/account", a.ticket);
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.body["playerId"], a.playerId);
    EXPECT_FALSE(info.body["googleLinked"].get<bool>());
    EXPECT_FALSE(info.body.contains("titleDisplayName")) << "no name yet: the field is absent";

    // An empty name can only come from the database itself, but it must come back as empty.
    srv.storage().setDisplayName(a.playerId, "", "");
    info = srv.get("/v1/account", a.ticket);
    // Asserted before the value is read, so that a missing field cannot pass for an empty name.
    ASSERT_TRUE(info.body.contains("titleDisplayName"));
    EXPECT_EQ(info.body["titleDisplayName"], "");
}

TEST(DisplayName, AppliesTheRulesOverHttp) {
    TestServer srv;
    auto a = srv.newPlayer();
    auto b = srv.newPlayer();
    auto set = [&](const std::string& ticket, const test::Json& name) {
        return srv.post("/v1/account/display-name", {{"displayName", name}}, ticket);
    };
    // Spaces at both ends are cut off before the name is stored, while the capital is kept.
    Reply ok = set(a.ticket, "  Calavera  ");
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["displayName"], "Calavera");
    EXPECT_EQ(srv.get("/v1/account", a.ticket).body["titleDisplayName"], "Calavera");

    // Names are compared without regard to case, so this collides with the other player's name.
    Reply taken = set(b.ticket, "calavera");
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.code(), "display_name_taken");
    // The search for a taken name has to pass over the player's own entry, or saving an unchanged
    // name would give 409.
    EXPECT_EQ(set(a.ticket, "Calavera").status, 200) << "keeping one's own name is fine";

    // Length is measured after trimming: "   ab   " has eight characters but counts as two, too
    // short like "ab". At the other end 26 is one too many.
    for (const test::Json& bad :
         {test::Json("ab"), test::Json("   ab   "), test::Json(std::string(26, 'z')),
          test::Json("tab\there"), test::Json(""), test::Json(42)}) {
        Reply r = set(b.ticket, bad);
        EXPECT_EQ(r.status, 400) << bad.dump();
        // Either code will do, since a value that is not text, such as 42, can be refused before
        // the name rules are reached.
        EXPECT_TRUE(r.code() == "invalid_display_name" || r.code() == "invalid_request")
            << r.code();
    }
    // Four words of five letters, four spaces and a last letter make 25 characters, the longest
    // name allowed. The limit counts characters, so accented letters that take two bytes in UTF-8
    // do not use it up faster.
    EXPECT_EQ(set(b.ticket, "Ñandú Ñandú Ñandú Ñandú Ñ").status, 200) << "25 characters, 30 bytes";
    EXPECT_FALSE(
        srv.get("/v1/account", b.ticket).body["titleDisplayName"].get<std::string>().empty());
}

TEST(DisplayName, StoredInNfcAndLookAlikesCountAsTaken) {
    TestServer srv;
    auto a = srv.newPlayer();
    auto b = srv.newPlayer();
    auto set = [&](const std::string& ticket, const std::string& name) {
        return srv.post("/v1/account/display-name", {{"displayName", name}}, ticket);
    };
    // Sent as a plain e followed by a combining accent, five code points in all; stored with the
    // single accented letter, four.
    Reply nfd = set(a.ticket, "Jose\u0301");
    ASSERT_EQ(nfd.status, 200) << nfd.text;
    EXPECT_EQ(nfd.body["displayName"], "Jos\u00E9");
    // Matches the stored name only once both composition and case are evened out.
    EXPECT_EQ(set(b.ticket, "JOS\u00C9").code(), "display_name_taken");
    // Mixing alphabets within a name breaks a rule of its own, so it is refused as invalid whether
    // or not a similar name exists.
    EXPECT_EQ(set(b.ticket, "\u0410na").code(), "invalid_display_name") << "Cyrillic A in Latin";
    ASSERT_EQ(set(a.ticket, "Aoa").status, 200);
    // Written in one alphabet throughout, this name passes the mixing rule and is stopped only
    // because it looks like the "Aoa" just stored.
    EXPECT_EQ(set(b.ticket, "\u0410\u043E\u0430").code(), "display_name_taken")
        << "an all-Cyrillic look-alike";
}

// Runs the server with the development sign-in switched on, which hands out Google auth codes for
// made-up accounts. A test gets a code with code() and spends it with login() or a link call; as a
// code works once, each attempt asks for a new one unless reuse is the point.
class GoogleTest : public ::testing::Test {
  protected:
    TestServer srv{[](ServerSettings& s) { s.devSignIn = true; }};
    std::string code(const std::string& account) {
        Reply r = srv.post("/v1/dev/sign-in", {{"account", account}});
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body.value("serverAuthCode", "");
    }
    // The defaults describe a login that should succeed, so a test passes only the argument it
    // wants to go wrong.
    Reply login(const std::string& c, bool create = true, const std::string& title = "LAPIDA") {
        return srv.post("/v1/login/google",
                        {{"titleId", title}, {"serverAuthCode", c}, {"createAccount", create}});
    }
};

TEST(GoogleSignIn, DevEndpointIsOffByDefault) {
    // Uses a server with default settings, not the fixture's, and expects the answer given for a
    // path that does not exist.
    TestServer srv;
    Reply r = srv.post("/v1/dev/sign-in", {{"account", "ana"}});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.code(), "not_found");
}

TEST_F(GoogleTest, CodesAreSingleUseShortLivedAndForThisTitle) {
    std::string c = code("ana");
    Reply first = login(c);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    Reply reused = login(c);
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.code(), "invalid_auth_code");

    // A second code for the same Google account leads to the same player, so identity hangs on the
    // account and not on the code.
    Reply again = login(code("ana"));
    EXPECT_EQ(again.body["playerId"], first.body["playerId"]);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());

    std::string wrongTitle = code("ana");
    EXPECT_EQ(login(wrongTitle, true, "OTHER").code(), "wrong_title");
    // Same code, now with the right title: the failed attempt above has already used it up.
    EXPECT_EQ(login(wrongTitle).code(), "invalid_auth_code") << "spent even by a failed login";
    EXPECT_EQ(login(code("nobody"), false).code(), "account_not_found");

    std::string late = code("ana");
    // One second past the lifetime, with the code never used, so age alone is the reason for the
    // refusal.
    srv.advance(std::chrono::seconds(srv.settings().authCodeLifetimeSeconds + 1));
    EXPECT_EQ(login(late).code(), "invalid_auth_code");

    std::string tampered = code("ana");
    // Swaps one character in the middle for one that is sure to differ. The code is otherwise
    // fresh and unused, so only the change can make it fail.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(login(tampered).code(), "invalid_auth_code");
    EXPECT_EQ(login("not-a-code").code(), "invalid_auth_code");
}

TEST_F(GoogleTest, LinkRefusesAnAccountLinkedElsewhereAndUnlinkUndoes) {
    auto a = srv.newPlayer();
    auto b = srv.newPlayer();
    Reply link = srv.post("/v1/account/link-google", {{"serverAuthCode", code("ana")}}, a.ticket);
    ASSERT_EQ(link.status, 200) << link.text;
    EXPECT_EQ(link.body, test::Json::object());
    EXPECT_TRUE(srv.get("/v1/account", a.ticket).body["googleLinked"].get<bool>());
    // Account creation is off, so the login can succeed only by finding the player through the
    // link.
    EXPECT_EQ(login(code("ana"), false).body["playerId"], a.playerId)
        << "the Google login reaches the linked account";

    Reply elsewhere =
        srv.post("/v1/account/link-google", {{"serverAuthCode", code("ana")}}, b.ticket);
    EXPECT_EQ(elsewhere.status, 409);
    EXPECT_EQ(elsewhere.code(), "google_linked_elsewhere");
    // Asking to force the link is refused as a bad request; the link is not moved from the first
    // player.
    Reply forced = srv.post("/v1/account/link-google",
                            {{"serverAuthCode", code("ana")}, {"forceLink", true}}, b.ticket);
    EXPECT_EQ(forced.status, 400);
    // The rule holds the other way too: a player who has a link cannot add a second Google
    // account, even one nobody uses.
    EXPECT_EQ(
        srv.post("/v1/account/link-google", {{"serverAuthCode", code("bea")}}, a.ticket).code(),
        "already_linked");

    EXPECT_EQ(srv.post("/v1/account/unlink-google", test::Json::object(), a.ticket).status, 200);
    EXPECT_FALSE(srv.get("/v1/account", a.ticket).body["googleLinked"].get<bool>());
    // Unlinking twice is reported as an error, not quietly accepted.
    EXPECT_EQ(srv.post("/v1/account/unlink-google", test::Json::object(), a.ticket).code(),
              "not_linked");
    // Once unlinked, the Google account is free again, and the player refused earlier can now take
    // it.
    EXPECT_EQ(
        srv.post("/v1/account/link-google", {{"serverAuthCode", code("ana")}}, b.ticket).status,
        200);
}

}  // namespace
}  // namespace lapida::server
