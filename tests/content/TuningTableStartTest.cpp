// The fetcher as a direct scene start makes it: the wait lets no game time pass, and a failed
// fetch leaves the warning banner up.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "content/TuningTableStart.h"
#include "platform/log/Log.h"
#include "profile/ObtencionDatosTienda.h"
#include "tests/platform/net/NetTestKit.h"

namespace lapida {
namespace {

// Runs the fetcher against an HTTP server on the loopback address. The server starts only when a
// test calls servir, so a test can also do without one.
class TuningTableStartTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::setConsoleEnabled(false); }
    void TearDown() override {
        // The thread is joinable only if servir ran. The server must stop first, because
        // listen_after_bind holds the thread until then and join would wait forever.
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
        Log::setConsoleEnabled(true);
    }
    std::string servir(std::string cuerpo) {
        server.Get("/tabla", [cuerpo](const httplib::Request&, httplib::Response& res) {
            res.set_header("Connection", "close");
            res.set_content(cuerpo, "text/plain");
        });
        // Binding before the thread starts makes the port known here, and letting the system
        // choose it avoids clashes with other processes.
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return "http://127.0.0.1:" + std::to_string(port) + "/tabla";
    }

    Engine engine{3};
    httplib::Server server;
    std::thread thread;
};

TEST_F(TuningTableStartTest, TheWaitEndsWithTheTableAndNoGameTimePassed) {
    GameObject& o =
        content::createTuningTableFetcher(engine, servir(R"({"t":{"B1":[1000,500,30,"b1"]}})"));
    ASSERT_TRUE(content::waitForTuningTable(engine, o));
    auto* t = o.getComponent<ObtencionDatosTienda>();
    EXPECT_EQ(t->estado(), ObtencionDatosTienda::Estado::Completa);
    // The shared table must be the component's own dictionary, not a copy.
    EXPECT_EQ(ObtencionDatosTienda::tabla(), &t->dataDic);
    EXPECT_TRUE(o.persistent());
    EXPECT_EQ(engine.time(), 0.0) << "a seeded run after the wait starts from the same clock";
    EXPECT_FALSE(t->warningInternet->activeSelf());
}

TEST_F(TuningTableStartTest, NoConnectionShowsTheBannerThatSurvivesTheSceneLoad) {
    GameObject& o = content::createTuningTableFetcher(
        engine, "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/tabla");
    // True here means that the wait ended, not that a table arrived: nothing listens on this port,
    // so the fetch fails.
    ASSERT_TRUE(content::waitForTuningTable(engine, o));
    GameObject* aviso = o.getComponent<ObtencionDatosTienda>()->warningInternet.get();
    // Stops the test before a missing banner is dereferenced.
    ASSERT_TRUE(aviso);
    EXPECT_TRUE(aviso->activeSelf());
    EXPECT_TRUE(aviso->persistent());
    EXPECT_EQ(aviso->name(), "WarningInternet");
}

}  // namespace
}  // namespace lapida
