// The HTTP side under clients that misbehave: pipelining, slow and oversized heads, connection
// caps, the completion hook, forwarded client addresses. Real sockets on loopback.
#include <gtest/gtest.h>

#include "RawConnection.h"
#include "TestServer.h"
#include "server/ClientAddress.h"
#include "server/RateLimiter.h"

namespace lapida::server {
namespace {

using test::Json;
using test::RawConnection;
using test::TestServer;

// With close set, the request asks the server to end the connection after its answer; the
// pipelining test puts that on its last request.
std::string get(const std::string& path, bool close = false) {
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + (close ? "Connection: close\r\n" : "") +
           "\r\n";
}

TEST(HttpLayer, PipelinedRequestsAreAnsweredInOrder) {
    TestServer srv([](ServerSettings& s) { s.keepAliveSeconds = 30; });
    srv.writeContent("language.json", "{\"es\":{},\"en\":{}}");
    RawConnection s(srv.port());
    // All four requests leave in one send. The POST body is exactly the 2 bytes its Content-Length
    // declares, so the server has to consume "{}" to find where the next request starts.
    ASSERT_TRUE(s.send(get("/v1/health") + get("/v1/no-such-call") +
                       "POST /v1/account HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}" +
                       get("/v1/content/language", true)));
    std::string all = s.read();
    // Each search starts where the previous match was found, so an answer sent out of order is not
    // found and the checks below fail.
    auto health = all.find("\"status\":\"ok\"");
    auto missing = all.find("\"not_found\"", health);
    // The + 1 steps past the first not_found; without it the same match would count for both
    // refused requests.
    auto wrongMethod = all.find("\"not_found\"", missing + 1);
    auto language = all.find("{\"es\":{},\"en\":{}}", wrongMethod);
    EXPECT_NE(health, std::string::npos) << all;
    EXPECT_NE(missing, std::string::npos) << all;
    EXPECT_NE(wrongMethod, std::string::npos) << all;
    EXPECT_NE(language, std::string::npos) << all;
}

TEST(HttpLayer, ASlowHeadIsCutAtItsDeadlineWhileOthersAreServed) {
    TestServer srv([](ServerSettings& s) { s.requestHeadTimeoutSeconds = 1; });
    RawConnection slow(srv.port());
    RawConnection silent(srv.port());
    // The head stops in the middle of a header name and the blank line that ends a head is not
    // sent at any point, so this request stays incomplete.
    ASSERT_TRUE(slow.send("GET /v1/health HTTP/1.1\r\nHo"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(srv.get("/v1/health").status, 200);
    // Bytes keep trickling in, but the whole head was due within one second.
    for (int i = 0; i < 4; ++i) {
        // The sends are 300 ms apart, each gap well under the limit, yet the loop lasts 1.2 s and
        // passes the deadline. The result is not checked because the server may already have
        // closed the connection.
        slow.send("s");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(slow.closedWithin(10'000));
    EXPECT_TRUE(silent.closedWithin(10'000)) << "a connection that says nothing is closed too";
}

TEST(HttpLayer, OversizedHeadsAndBodiesAreRefusedWithTheirCodes) {
    TestServer srv;
    std::string many = "GET /v1/health HTTP/1.1\r\nHost: x\r\n";
    // The hundred fields add up to only about a kilobyte, so this case is about the number of
    // headers, while the next one is about the length of a single header.
    for (int i = 0; i < 100; ++i) many += "X-F" + std::to_string(i) + ": 1\r\n";
    std::string huge =
        "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    // Only the head is sent, without a byte of the declared body, so the 413 has to come from
    // Content-Length alone.
    std::string body =
        "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\n";
    // Bug reports take larger bodies (a run's replay rides along), up to their own limit.
    std::string report =
        "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n";
    struct Case {
        std::string request;
        const char* status;
        const char* code;
    };
    for (const Case& c :
         {Case{many + "\r\n", "431", "headers_too_large"}, Case{huge, "431", "headers_too_large"},
          Case{body, "413", "payload_too_large"}, Case{report, "413", "payload_too_large"},
          Case{"NOT HTTP AT ALL\r\n\r\n", "400", "bad_request"}}) {
        RawConnection s(srv.port());
        ASSERT_TRUE(s.send(c.request));
        std::string answer = s.read();
        // "HTTP/1.1 " takes nine characters, so the three digits of the status start at index 9.
        EXPECT_EQ(answer.substr(9, 3), c.status) << answer.substr(0, 200);
        EXPECT_NE(answer.find(std::string("\"") + c.code + "\""), std::string::npos) << answer;
    }
    EXPECT_EQ(srv.get("/v1/health").status, 200);
}

TEST(HttpLayer, AtTheCapTheOldestIdleConnectionMakesRoomElseA503) {
    // Every connection here comes from loopback and so counts as one client against the cap of 3.
    // The 60-second keep-alive is far longer than the waits below, so a close seen within 5
    // seconds is not the idle timeout.
    TestServer srv([](ServerSettings& s) {
        s.keepAliveSeconds = 60;
        s.maxConnectionsPerClient = 3;
    });
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawConnection>(srv.port()));
        ASSERT_TRUE(idle.back()->send(get("/v1/health")));
        // Reading the answer before the next connection opens means this one has been served and
        // is idle, which makes it a candidate for closing.
        ASSERT_NE(idle.back()->read("\"ok\"").find("\"ok\""), std::string::npos);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a clear oldest
    }
    RawConnection fourth(srv.port());
    ASSERT_TRUE(fourth.send(get("/v1/health")));
    EXPECT_NE(fourth.read("\"ok\"").find("\"ok\""), std::string::npos);
    EXPECT_TRUE(idle[0]->closedWithin(5'000)) << "the oldest idle one was closed";
    ASSERT_TRUE(idle[1]->send(get("/v1/health")));
    EXPECT_NE(idle[1]->read("\"ok\"").find("\"ok\""), std::string::npos) << "the others stay";

    // Three connections in the middle of a request: nothing idle to close, so a 503 says when
    // to come back.
    std::vector<std::unique_ptr<RawConnection>> busy;
    // The three connections still open are idle, so these new ones can take their places. Their
    // heads lack the final blank line, which keeps them in the middle of a request.
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<RawConnection>(srv.port()));
        busy.back()->send("GET /v1/health HTTP/1.1\r\n");
    }
    // The pause lets the server read the partial heads, so that it counts these connections as
    // busy when the next one arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // This connection sends nothing: the 503 is the answer to connecting at all.
    RawConnection refused(srv.port());
    std::string answer = refused.read();
    EXPECT_EQ(answer.substr(9, 3), "503") << answer;
    EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << answer;
}

TEST(HttpLayer, TheCompletionHookSeesEveryAnswer) {
    TestServer srv;
    // Creating a player logs in through the device route, so that call is the first of the three
    // answers the hook reports.
    auto a = srv.newPlayer();
    srv.get("/v1/account", a.ticket);
    srv.get("/v1/nothing-here");
    auto seen = srv.completed(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].route, "/v1/login/device");
    EXPECT_EQ(seen[1].route, "/v1/account");
    EXPECT_EQ(seen[1].status, 200);
    EXPECT_EQ(seen[2].route, "") << "unmatched paths are not routes";
    EXPECT_EQ(seen[2].status, 404);
    for (const auto& r : seen) {
        EXPECT_EQ(r.peer, "127.0.0.1");
        EXPECT_GT(r.duration.count(), 0);
    }
}

TEST(ClientAddresses, ForwardedOnlyThroughTrustedProxiesAndIpv6PerSlash64) {
    // A block can be a range or, without a prefix length, a single address: 2001:db8::1 is a proxy
    // below while 2001:db8::2 is not.
    std::vector<AddressBlock> proxies = {*AddressBlock::parse("10.0.0.0/8"),
                                         *AddressBlock::parse("2001:db8::1")};
    struct Case {
        std::string peer, forwarded, client;
    };
    for (const Case& c : std::vector<Case>{
             {"198.51.100.7", "203.0.113.9", "198.51.100.7"},  // not a proxy: header ignored
             {"10.1.2.3", "203.0.113.9", "203.0.113.9"},
             {"10.1.2.3", "1.1.1.1, 203.0.113.9, 10.9.9.9", "203.0.113.9"},  // right-most untrusted
             {"10.1.2.3", "", "10.1.2.3"},
             {"10.1.2.3", "not-an-address", "10.1.2.3"},
             {"2001:db8::1", "2001:db8:aa:bb::5", "2001:db8:aa:bb::5"},
             {"2001:db8::2", "203.0.113.9", "2001:db8::2"},
             {"10.1.2.3", "[2001:db8:aa:bb::5]", "2001:db8:aa:bb::5"},
         }) {
        EXPECT_EQ(clientAddress(c.peer, c.forwarded, proxies), c.client)
            << c.peer << " / " << c.forwarded;
    }
    EXPECT_EQ(budgetKey("203.0.113.9"), "203.0.113.9");
    // A /64 keeps the first four groups, so addresses that differ from the fifth group on share
    // one budget, while bb and bc in the fourth group give two.
    EXPECT_EQ(budgetKey("2001:db8:aa:bb:1:2:3:4"), "2001:db8:aa:bb::/64");
    EXPECT_EQ(budgetKey("2001:db8:aa:bb::ffff"), budgetKey("2001:db8:aa:bb:9::1"));
    EXPECT_NE(budgetKey("2001:db8:aa:bb::1"), budgetKey("2001:db8:aa:bc::1"));
    // An IPv4 address in its IPv6-mapped form gets the same key as the plain one, so a client does
    // not gain a second budget by how it connects.
    EXPECT_EQ(budgetKey("::ffff:203.0.113.9"), "203.0.113.9");
    EXPECT_FALSE(AddressBlock::parse("10.0.0.0/33"));
    EXPECT_FALSE(AddressBlock::parse("ten"));
    EXPECT_TRUE(AddressBlock::parse("10.0.0.0/8")->contains("10.255.0.1"));
    EXPECT_FALSE(AddressBlock::parse("10.0.0.0/8")->contains("11.0.0.1"));
}

TEST(ClientAddresses, RateLimitsFollowTheForwardedClientOnlyBehindATrustedProxy) {
    auto limited = [](bool trust) {
        TestServer srv([trust](ServerSettings& s) {
            s.rateLimit.enabled = true;
            // At 0.01 requests a second a new one is earned after 100 seconds, so nothing
            // noticeable refills during the test and the burst of 2 is the whole budget.
            s.rateLimit.requestsPerSecond = 0.01;
            s.rateLimit.burst = 2;
            if (trust) s.trustedProxies = {"127.0.0.1"};
        });
        httplib::Client cli("127.0.0.1", srv.port());
        std::vector<int> statuses;
        for (const char* client : {"203.0.113.1", "203.0.113.1", "203.0.113.1", "203.0.113.2"}) {
            auto r = cli.Get("/v1/health", {{"X-Forwarded-For", client}});
            // A call that got no response at all is recorded as 0, which matches neither expected
            // list.
            statuses.push_back(r ? r->status : 0);
        }
        return statuses;
    };
    EXPECT_EQ(limited(true), (std::vector<int>{200, 200, 429, 200})) << "per forwarded client";
    EXPECT_EQ(limited(false), (std::vector<int>{200, 200, 429, 429}))
        << "the header is not trusted";
}

TEST(RateLimiter, AnIdleClientRefillsOnlyUpToItsBurst) {
    RateLimiter limiter;
    // The rule allows 10 requests a second with a burst of 5. The last argument of take is the
    // time in milliseconds, passed in so that no waiting is needed; 0 means allowed and a positive
    // result means refused.
    RateRule rule{10, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(limiter.take("a", "call", rule, 0), 0);
    EXPECT_GT(limiter.take("a", "call", rule, 0), 0);
    // An hour idle would refill 36,000 requests without the cap; the burst is all it gets.
    const std::int64_t later = 3'600'000;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(limiter.take("a", "call", rule, later), 0) << i;
    EXPECT_GT(limiter.take("a", "call", rule, later), 0);
}

}  // namespace
}  // namespace lapida::server
