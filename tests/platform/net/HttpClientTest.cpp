// The libcurl client against a small loopback server: methods, headers, statuses, redirects,
// time-outs, network failures, and answers arriving only through the main-thread queue.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/NetTestKit.h"

namespace lapida::net {
namespace {

using test::pumpUntil;

// Each test gets its own server on a second thread and a fresh client. The test's thread acts as
// the main thread, so a callback runs only when the test drains the queue or runs a frame.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setMainThread();
        server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_content("hi " + req.get_header_value("X-Name"), "text/plain");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Packs method, content type, presence of Expect and body into one string, so a single
            // comparison checks them all.
            res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" +
                                (req.has_header("Expect") ? "expect" : "no-expect") + "|" +
                                req.body,
                            "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"gone\"}", "application/json");
        });
        // Counts down to 0, so the number in the path is the number of redirects needed: /hop/3
        // goes to 2, 1, then 0.
        server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.matches[1]);
            if (n == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(n - 1));
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Long enough to outlast both the 0.2 s time-out and the 100 ms pause used by the
            // tests below.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            res.set_content("late", "text/plain");
        });
        // Binding happens here, before the thread starts, so the port is known by the time url()
        // needs it.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        client.reset();  // closes its kept-alive connections, so the server stops at once
        server.stop();
        // listen_after_bind() returns only once the server is stopped, so joining before stop()
        // would hang.
        thread.join();
        // The queue is not part of the fixture; answers left over from the client are run here
        // rather than during the next test.
        drainMainThreadQueue();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Sends a request and waits until its answer is on the main-thread queue, not yet run.
    void sendUntilQueued(bool& called) {
        // The callback keeps a reference to the caller's flag, which must live until the queue is
        // drained or cleared.
        client->send({.url = url("/hello")}, [&called](const HttpResponse&) { called = true; });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polls the transfer count without draining, so the callback cannot run here. After 5 s it
        // just returns and leaves the verdict to the caller's checks.
        while (client->transfersRunning() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Makes the asynchronous send look synchronous: the callback stores the answer while pumpUntil
    // drains the queue on this thread.
    HttpResponse request(HttpRequest r) {
        std::optional<HttpResponse> got;
        client->send(std::move(r), [&](const HttpResponse& a) {
            EXPECT_TRUE(isMainThread());
            EXPECT_FALSE(got) << "answered twice";
            got = a;
        });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        // If no answer came, the failure is already recorded; an empty response lets the test go
        // on without reading an empty optional.
        return got.value_or(HttpResponse{});
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Optional so that TearDown can destroy the client before the server stops; in_place builds it
    // along with the fixture.
    std::optional<HttpClient> client{std::in_place};
};

TEST_F(HttpClientTest, GetAndPostCarryHeadersAndBodiesWithoutExpectContinue) {
    HttpResponse g = request({.url = url("/hello"), .headers = {{"X-Name", "Ana"}}});
    EXPECT_TRUE(g.ok());
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body, "hi Ana");
    // The server sent "X-Reply"; both spellings must find it, since header names ignore case.
    EXPECT_EQ(g.header("x-reply"), "yes");
    EXPECT_EQ(g.header("X-REPLY"), "yes");

    // Large enough that libcurl would otherwise ask "Expect: 100-continue" first.
    std::string big(200 * 1024, 'b');
    HttpResponse p = request({.method = "POST",
                              .url = url("/echo"),
                              .headers = {{"Content-Type", "application/json"}},
                              .body = big});
    EXPECT_EQ(p.body, "POST|application/json|no-expect|" + big);
}

TEST_F(HttpClientTest, AnHttpErrorIsAnAnswerNotANetworkFailure) {
    HttpResponse r = request({.url = url("/missing")});
    EXPECT_FALSE(r.networkError);
    EXPECT_TRUE(r.httpError());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "{\"error\":\"gone\"}");
}

TEST_F(HttpClientTest, NetworkFailuresAreToldApart) {
    // The port was bound and closed again, so the connection is refused. Status stays 0 because no
    // HTTP answer ever came.
    HttpResponse refused =
        request({.url = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/x"});
    EXPECT_TRUE(refused.networkError);
    EXPECT_FALSE(refused.httpError());
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());

    HttpResponse late = request({.url = url("/slow"), .timeoutSeconds = 0.2});
    EXPECT_TRUE(late.networkError);
    EXPECT_FALSE(late.error.empty());

    // Requests the client turns down must still be answered through the callback, or request()
    // would wait its full 10 s and fail.
    EXPECT_TRUE(request({.url = "file:///etc/hostname"}).networkError) << "web addresses only";
    EXPECT_TRUE(request({.method = "DELETE", .url = url("/hello")}).networkError);
    EXPECT_TRUE(request({.url = ""}).networkError);
}

TEST_F(HttpClientTest, FollowsRedirectsUpToTheLimit) {
    // Exactly three redirects are needed, so the limit itself is still allowed; /hop/4 below needs
    // one more and fails.
    HttpResponse ok = request({.url = url("/hop/3"), .maxRedirects = 3});
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.body, "arrived");
    EXPECT_EQ(ok.effectiveUrl, url("/hop/0"));
    EXPECT_TRUE(request({.url = url("/hop/4"), .maxRedirects = 3}).networkError);
    // With a limit of 0 the redirect is handed back as an ordinary answer instead of counting as a
    // failure.
    HttpResponse unfollowed = request({.url = url("/hop/1"), .maxRedirects = 0});
    EXPECT_EQ(unfollowed.status, 302);
}

TEST_F(HttpClientTest, AnswersWaitForTheMainThreadQueue) {
    bool called = false;
    sendUntilQueued(called);
    EXPECT_FALSE(called) << "the answer is there but only the main thread may run it";
    // A request counts as in flight until its callback has run, even though its transfer is over.
    EXPECT_EQ(client->inFlight(), 1u);
    drainMainThreadQueue();
    EXPECT_TRUE(called);
    EXPECT_EQ(client->inFlight(), 0u);
}

// An engine's end drops answers still queued: a dropped answer no longer counts as in flight.
TEST_F(HttpClientTest, AnAnswerDroppedUnrunNoLongerCounts) {
    bool called = false;
    sendUntilQueued(called);
    // Without a count of 1 here, the 0 after clearing would prove nothing.
    ASSERT_EQ(client->inFlight(), 1u);
    clearMainThreadQueue();
    EXPECT_EQ(client->inFlight(), 0u);
    // Draining afterwards shows that the callback was removed, not merely postponed.
    drainMainThreadQueue();
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, AFrameRoutineAwaitsTheAnswer) {
    Log::setConsoleEnabled(false);
    Engine engine(1);
    struct Fetcher : Component {
        HttpClient* client;
        std::string url;
        std::string body;
        bool done = false;
        Routine run() {
            // Made before the co_await: GCC 12 mishandles temporaries inside its operand.
            Future<HttpResponse> answer = client->fetch({.url = url});
            const HttpResponse& r = co_await answer;
            body = r.body;
            done = true;
        }
        void start() override { startRoutine(run()); }
    };
    auto& f = engine.createObject("Fetcher").addComponent<Fetcher>();
    // Set before the first runFrame; the test relies on start() not running earlier, because run()
    // uses both fields.
    f.client = &*client;
    f.url = url("/hello");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!f.done && std::chrono::steady_clock::now() < deadline) {
        // The loop never drains the queue itself, so the frame has to deliver the answer and
        // resume the routine.
        engine.runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.done);
    // No X-Name header was sent, so nothing follows the greeting.
    EXPECT_EQ(f.body, "hi ");
    Log::setConsoleEnabled(true);
}

TEST_F(HttpClientTest, StoppingAnswersWhatIsStillRunning) {
    // Declared outside the block because the callback writes to it after the client is gone.
    std::optional<HttpResponse> got;
    {
        HttpClient shortLived;
        shortLived.send({.url = url("/slow")}, [&](const HttpResponse& r) { got = r; });
        // Gives the transfer time to start, yet ends well before the 700 ms reply, so the client
        // is destroyed in mid-transfer.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(got) << "not before the main thread runs it";
    drainMainThreadQueue();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->networkError);
    EXPECT_EQ(got->error, "cancelled");
}

}  // namespace
}  // namespace lapida::net
