// The tuning-table fetcher against a loopback server: a table that arrives is read and kept, an
// HTTP error or a network failure shows the warning and signals nothing, a malformed text never
// signals.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/settings/AtomicFile.h"
#include "profile/ObtencionDatosTienda.h"
#include "tests/server/TestServer.h"
#include "tests/platform/net/NetTestKit.h"

namespace lapida {
namespace {

// Runs the fetcher in a bare engine against an HTTP server on its own thread. A test sets the
// address before the first frame, then steps the engine until the fetcher leaves Pidiendo. The
// names are close: aviso is the on-screen warning, avisos counts NewTaskDone signals.
class ObtencionDatosTiendaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        // Only messages of kind Error are kept, so a test can demand an empty list even if the
        // fetcher logs information.
        listener = Log::addListener([this](const std::string& m, const std::string&, LogKind k) {
            if (k == LogKind::Error) errores.push_back(m);
        });
        ObtencionDatosTienda::NewTaskDone.subscribe(this, [this] { ++avisos; });
        aviso = &engine.createObject("WarningInternet");
        // The warning starts hidden, so seeing it active means that the fetcher showed it.
        aviso->setActive(false);
        fetcher = &engine.createObject("ObtencionDatosTienda").addComponent<ObtencionDatosTienda>();
        fetcher->warningInternet = aviso;
    }
    void TearDown() override {
        // The signal is static and the callback captures this fixture, so it must not outlive the
        // test.
        ObtencionDatosTienda::NewTaskDone.unsubscribe(this);
        Log::removeListener(listener);
        // Tests without a server have no thread to join. Otherwise the server is stopped first,
        // because the thread stays in listen_after_bind until then, and destroying a thread that
        // was never joined ends the program.
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
        Log::setConsoleEnabled(true);
    }
    void servir(int status, std::string cuerpo) {
        // Status and body are captured by value because the handler runs on the server thread
        // after servir has returned.
        server.Get("/tabla", [status, cuerpo](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Connection", "close");
            res.set_content(cuerpo, "text/plain");
        });
        // Binding before the thread starts gives a free port whose number is already known. The
        // address is handed to the fetcher once the server is running.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fetcher->direccion = "http://127.0.0.1:" + std::to_string(port) + "/tabla";
    }
    // Frames until the fetch has settled; false after 10 s.
    bool hastaRespuesta() {
        // The limit is real time, while each frame advances the engine by 1/60 s after about a
        // millisecond of sleep. Engine time can therefore run ahead of the network.
        auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A frame runs before the state is read, because SetUp runs none and the fetcher needs
        // frames to work.
        do {
            engine.runFrame(1.0f / 60.0f);
            if (fetcher->estado() != ObtencionDatosTienda::Estado::Pidiendo) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < limite);
        return false;
    }

    Engine engine{1};
    GameObject* aviso = nullptr;
    ObtencionDatosTienda* fetcher = nullptr;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int avisos = 0;
    int listener = 0;
    std::vector<std::string> errores;
};

TEST_F(ObtencionDatosTiendaTest, ATableThatArrivesIsReadAndKeptForTheNextStart) {
    server::test::TempDir dir;
    fetcher->archivoCopia = dir.path() / "tuning-table.txt";
    const std::string cuerpo =
        R"({"tienda":{"B1":[1000,500,30,"b1"],"Bom1":[1600,"150*90*40",0,"m1"]}})";
    servir(200, cuerpo);
    ASSERT_TRUE(hastaRespuesta());
    EXPECT_EQ(fetcher->estado(), ObtencionDatosTienda::Estado::Completa);
    EXPECT_EQ(ObtencionDatosTienda::Instance, fetcher);
    EXPECT_TRUE(fetcher->gameObject().persistent());
    // Numbers are kept as text and the last cell loses its quotes, while the quoted middle cell of
    // Bom1 keeps them. Code that reads such a cell has to expect the quotes.
    EXPECT_EQ(fetcher->dataDic.at("B1"), (std::vector<std::string>{"1000", "500", "30", "b1"}));
    EXPECT_EQ(fetcher->dataDic.at("Bom1")[1], "\"150*90*40\"");
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(aviso->activeSelf());
    EXPECT_TRUE(errores.empty());
    // The kept copy is the body as received, not a rewritten form of the parsed rows.
    EXPECT_EQ(readWholeFile(fetcher->archivoCopia), cuerpo);
}

// A 500 or 429 body is not a table: the fetch failed, the kept table stands in, the retry waits
// for the server's Retry-After, and the real table replaces the stand-in once it arrives.
TEST_F(ObtencionDatosTiendaTest, AnHttpErrorIsAFailedFetchRetriedAfterRetryAfter) {
    server::test::TempDir dir;
    fetcher->archivoCopia = dir.path() / "missing.txt";
    fetcher->archivoEmpaquetado = dir.path() / "packed.json";
    ASSERT_TRUE(writeFileAtomically(fetcher->archivoEmpaquetado,
                                    R"({"tienda":{"B1":[900,400,20,"b1"]}})"));
    // The handler reads and changes these on the server thread while the test uses them on its
    // own, hence the atomics.
    std::atomic<int> status{429}, peticiones{0};
    server.Get("/tabla", [&](const httplib::Request&, httplib::Response& res) {
        ++peticiones;
        res.status = status.load();
        res.set_header("Connection", "close");
        if (res.status == 429) res.set_header("Retry-After", "4");
        res.set_content(res.status == 200 ? R"({"tienda":{"B1":[1000,500,30,"b1"]}})"
                                          : R"({"error":{"code":"rate_limited","message":"x"}})",
                        "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fetcher->direccion = "http://127.0.0.1:" + std::to_string(port) + "/tabla";

    ASSERT_TRUE(hastaRespuesta());
    EXPECT_EQ(fetcher->estado(), ObtencionDatosTienda::Estado::SinConexion);
    EXPECT_TRUE(aviso->activeSelf());
    EXPECT_EQ(avisos, 0) << "an error answer is not a table";
    EXPECT_TRUE(fetcher->usandoCopia());
    EXPECT_EQ(fetcher->dataDic.at("B1")[0], "900") << "the packed table stands in";
    EXPECT_TRUE(errores.empty());

    fetcher->reintentar();  // the player's Retry does not go before Retry-After
    // 180 frames are 3 s of engine time, short of the 4 s asked for, so the count must still be 1
    // despite the manual retry.
    for (int i = 0; i < 180; ++i) engine.runFrame(1.0f / 60.0f);  // 3 s
    EXPECT_EQ(peticiones.load(), 1);

    status = 200;
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait is on the signal, not on hastaRespuesta, which would return at once because the
    // state has already left Pidiendo.
    while (avisos == 0 && std::chrono::steady_clock::now() < limite) {
        engine.runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One failed request and one successful one: the manual retry must not have queued an extra
    // request beside the timed one.
    EXPECT_EQ(peticiones.load(), 2);
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(fetcher->usandoCopia());
    EXPECT_EQ(fetcher->dataDic.at("B1")[0], "1000");
    EXPECT_FALSE(aviso->activeSelf());
}

TEST_F(ObtencionDatosTiendaTest, NetworkFailureShowsTheWarningAndSignalsNothing) {
    fetcher->direccion =
        "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/tabla";
    ASSERT_TRUE(hastaRespuesta());
    EXPECT_EQ(fetcher->estado(), ObtencionDatosTienda::Estado::SinConexion);
    EXPECT_TRUE(aviso->activeSelf());
    EXPECT_TRUE(fetcher->dataDic.empty());
    EXPECT_EQ(avisos, 0);
    EXPECT_TRUE(errores.empty()) << "a failed fetch is information, not an error";
    // 30 frames are half a second of engine time, during which no signal may appear.
    for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60.0f);
    EXPECT_EQ(avisos, 0) << "the retry waits a while";
}

TEST_F(ObtencionDatosTiendaTest, ATableWithoutB1IsLoggedAndStillSignalled) {
    // The status is 200 but the text holds no rows. Unlike a table broken partway, this still
    // signals, so listeners must cope with an empty dataDic.
    servir(200, "servicio en mantenimiento");
    ASSERT_TRUE(hastaRespuesta());
    EXPECT_TRUE(fetcher->dataDic.empty());
    EXPECT_EQ(errores, std::vector<std::string>{"no tenemos valores"});
    EXPECT_EQ(avisos, 1);
}

TEST_F(ObtencionDatosTiendaTest, AMalformedTextKeepsItsFirstRowsAndSignalsNothing) {
    // The row of B2 lacks its closing bracket. Its four cells are still read and B1 is intact, but
    // reading stops before B3, so the state is Incompleta, one error is logged and no signal goes
    // out.
    servir(200, R"({"tienda":{"B1":[1000,500,30,"b1"],"B2":[2400,550,30,"b2","B3":[1,2,3,"b3"]}})");
    ASSERT_TRUE(hastaRespuesta());
    EXPECT_EQ(fetcher->estado(), ObtencionDatosTienda::Estado::Incompleta);
    EXPECT_TRUE(fetcher->dataDic.contains("B1"));
    EXPECT_TRUE(fetcher->dataDic.contains("B2"));
    EXPECT_FALSE(fetcher->dataDic.contains("B3"));
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(errores.size(), 1u);
}

}  // namespace
}  // namespace lapida
