// Thousands of idle keep-alive connections and hundreds of slowloris ones: a health probe on a
// fresh connection is still answered, every time, quickly. Each attacking connection comes from
// its own loopback address, as many clients would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Reliability.h"
#include "server/TestServer.h"

namespace lapida::reliability {
namespace {

std::string source(int block, int i) {
    return "127." + std::to_string(block) + "." + std::to_string(i / 250) + "." +
           std::to_string(1 + i % 250);
}

TEST(ConnectionFlood, AHealthProbeIsAnsweredPastIdleAndSlowConnections) {
    const int idleCount = pick(300, 2000);
    const int slowCount = pick(50, 200);
    const int probes = pick(30, 600);  // one every 100 ms: 3 s, or a minute
    server::test::TestServer srv([](server::ServerSettings& s) {
        s.keepAliveSeconds = 300;  // the idle ones stay as long as the test
    });

    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < idleCount; ++i) {
        auto c = std::make_unique<RawConnection>(srv.port(), source(1, i));
        ASSERT_TRUE(c->ok()) << "connection " << i;
        ASSERT_TRUE(c->send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_NE(c->read("\"ok\"").find("\"ok\""), std::string::npos) << "connection " << i;
        idle.push_back(std::move(c));
    }

    // Slowloris: one header byte a second each, reconnecting whenever the server cuts one off.
    std::atomic<bool> stop{false};
    std::atomic<int> cutOff{0};
    std::thread slow([&] {
        std::vector<std::unique_ptr<RawConnection>> conns(static_cast<std::size_t>(slowCount));
        const std::string head = "GET /v1/health HTTP/1.1\r\nX-Slow: ";
        std::vector<std::size_t> sent(conns.size(), 0);
        while (!stop) {
            for (std::size_t i = 0; i < conns.size() && !stop; ++i) {
                if (!conns[i] || conns[i]->closedByServer()) {
                    if (conns[i]) ++cutOff;
                    conns[i] =
                        std::make_unique<RawConnection>(srv.port(), source(2, static_cast<int>(i)));
                    sent[i] = 0;
                }
                char b = sent[i] < head.size() ? head[sent[i]] : 'a';
                conns[i]->send(std::string(1, b));
                ++sent[i];
            }
            for (int t = 0; t < 10 && !stop; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> ms;
    int answered = 0;
    for (int p = 0; p < probes; ++p) {
        auto t0 = std::chrono::steady_clock::now();
        RawConnection probe(srv.port());
        probe.send("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        std::string answer = probe.read("\"ok\"", 5000);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        answered += answer.find("\"ok\"") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    slow.join();

    int idleClosed = 0;
    for (auto& c : idle) idleClosed += c->closedByServer();
    std::sort(ms.begin(), ms.end());
    double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf(
        "flood: %d idle + %d slowloris; %d/%d probes answered, p50 %.2f ms, p99 %.2f ms, "
        "max %.2f ms; slow connections cut off %d times; idle closed %d\n",
        idleCount, slowCount, answered, probes, ms[ms.size() / 2], p99, ms.back(), cutOff.load(),
        idleClosed);
    EXPECT_EQ(answered, probes);
    EXPECT_EQ(idleClosed, 0) << "idle connections within their keep-alive stay open";
    if (fullRun()) {
        // The target; a loaded machine can miss it, so only the full run holds it.
        const char* limit = std::getenv("LAPIDA_PROBE_LIMIT_MS");
        EXPECT_LT(ms.back(), limit ? std::atof(limit) : 100.0);
    }
}

}  // namespace
}  // namespace lapida::reliability
