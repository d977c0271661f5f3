// Requests framed badly on purpose: short bodies, header floods, pipelines, chunking, clashing
// lengths. The server answers or closes, and keeps serving everyone else.
#include <gtest/gtest.h>

#include "Reliability.h"
#include "server/TestServer.h"

namespace lapida::reliability {
namespace {

using server::test::TestServer;

std::string status(const std::string& answer) {
    // The prefix "HTTP/1.1 " takes 9 characters, so the code sits at 9 to 11 and "HTTP/1.1 431"
    // gives 431. A shorter answer gives an empty string, which matches no expected code.
    return answer.size() >= 12 ? answer.substr(9, 3) : "";
}

TEST(Framing, ShortBodiesHeaderFloodsAndClashingLengths) {
    TestServer srv([](server::ServerSettings& s) {
        // Short deadlines let the stalled body below be cut well before its 10 second read runs
        // out.
        s.requestBodyTimeoutSeconds = 1;
        s.requestHeadTimeoutSeconds = 2;
    });
    {
        // A body shorter than announced, then silence: cut at the body deadline.
        RawConnection c(srv.port());
        c.send("POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"Lo");
        // Waits for text that no answer contains, so the read ends by closure or timeout and not
        // on a partial answer. Only the closure is checked.
        c.read("\x01never", 10'000);
        EXPECT_TRUE(c.closed());
    }
    {
        // A body shorter than announced, then the client leaves.
        RawConnection c(srv.port());
        c.send("POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"Lo");
        c.shutdownWrite();
        // Only 4 of the 100 announced bytes came, so the request is dropped without any answer.
        EXPECT_EQ(c.read(), "");
    }
    {
        // Header lines streamed without end.
        RawConnection c(srv.port());
        c.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n");
        std::string flood;
        // About 33 KB of header lines with no blank line to end the head, so the 431 must come
        // while the request is still incomplete.
        for (int i = 0; i < 2000; ++i) flood += "X-Flood-" + std::to_string(i) + ": y\r\n";
        c.send(flood);
        std::string answer = c.read();
        EXPECT_EQ(status(answer), "431") << answer.substr(0, 100);
    }
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The good chunked body joins pieces of 9 and 2 bytes into {"Logs":[]}. With two lengths, the
    // 3 bytes sent could satisfy either 2 or 3, so the conflict itself must be refused. The huge
    // length is refused on its announcement, as no body follows.
    for (const Case& k : std::vector<Case>{
             {"chunked body",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
              "chunked\r\n\r\n9\r\n{\"Logs\":[\r\n2\r\n]}\r\n0\r\n\r\n",
              "200"},
             {"bad chunk size",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
              "chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
              "400"},
             {"two lengths",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
              "Content-Length: 3\r\n\r\n{}x",
              "400"},
             {"length and chunking",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: "
              "chunked\r\n\r\n0\r\n\r\n",
              "400"},
             {"length not a number",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 1e3\r\n\r\n{}", "400"},
             {"huge length",
              "POST /v1/bug-reports HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n",
              "413"},
             {"no version", "GET /v1/health\r\n\r\n", "400"},
             {"space before colon", "GET /v1/health HTTP/1.1\r\nHost : x\r\n\r\n", "400"},
         }) {
        RawConnection c(srv.port());
        c.send(k.request);
        // Ends the client's input while leaving the read side open, so the answer can still
        // arrive.
        c.shutdownWrite();
        std::string answer = c.read();
        EXPECT_EQ(status(answer), k.status) << k.what << ": " << answer.substr(0, 200);
        // Asked apart from the connection that sent the bad request, to show that the damage
        // stayed there.
        EXPECT_EQ(srv.get("/v1/health").status, 200) << "after " << k.what;
    }
}

TEST(Framing, APipelineOfFiftyIsAnsweredInOrder) {
    TestServer srv([](server::ServerSettings& s) { s.keepAliveSeconds = 5; });
    std::string pipeline;
    for (int i = 0; i < 50; ++i)
        pipeline +=
            i % 2 ? "GET /v1/no-such-call-" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n"
                  : std::string("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    // The 51st request asks for closure, which lets the read below end with the stream. Its index,
    // 50, is even, so it fits the 200 and 404 alternation that would expose swapped answers.
    pipeline += "GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    RawConnection c(srv.port());
    ASSERT_TRUE(c.send(pipeline));
    std::string all = c.read();
    std::vector<std::string> statuses;
    for (auto at = all.find("HTTP/1.1 "); at != std::string::npos;
         at = all.find("HTTP/1.1 ", at + 1))
        statuses.push_back(all.substr(at + 9, 3));
    // Must stop the test on a mismatch, because the loop below indexes 51 entries.
    ASSERT_EQ(statuses.size(), 51u) << all.substr(0, 300);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(statuses[i], i % 2 ? "404" : "200") << i;
    EXPECT_EQ(srv.completed(51).size(), 51u);
}

}  // namespace
}  // namespace lapida::reliability
