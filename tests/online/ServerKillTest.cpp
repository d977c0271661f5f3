// A save caught by a lapida-server killed with SIGKILL: the change stays on the device, is
// retried with backoff, and arrives once the server is back on the same address and database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "online/BackendController.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/services/BackendClient.h"
#include "platform/settings/DeviceStore.h"
#include "platform/settings/Settings.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"
#include "server/SqliteStorage.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"
#include "tests/support/StartupProfile.h"

namespace lapida {
namespace {

namespace fs = std::filesystem;

/// lapida-server as a child process; `port` 0 takes any free port (read from its first line).
class ServerProcess {
  public:
    ServerProcess(const fs::path& dir, int port) {
        fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "lapida-server";
        fs::create_directories(dir / "content");
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 2);
            ::close(out[0]);
            std::string listen = "127.0.0.1:" + std::to_string(port);
            std::string db = "sqlite:" + (dir / "backend.db").string();
            std::string content = (dir / "content").string();
            ::execl(exe.c_str(), exe.c_str(), "--listen", listen.c_str(), "--db", db.c_str(),
                    "--content", content.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        char line[512];
        while (f && std::fgets(line, sizeof line, f)) {
            std::string s(line);
            auto at = s.find("listening on 127.0.0.1:");
            if (at == std::string::npos) continue;
            port_ = std::stoi(s.substr(at + 23));
            break;
        }
        // The rest of its output is drained by a thread, so the child never blocks on the pipe.
        drain_ = std::thread([f] {
            char buf[512];
            while (f && std::fgets(buf, sizeof buf, f)) {
            }
            if (f) std::fclose(f);
        });
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (drain_.joinable()) drain_.join();
    }
    void killHard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    void stop() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::thread drain_;
};

// Frames until `pred` holds; false after 30 s of wall time.
template <class P>
bool hasta(Engine& engine, P pred) {
    return test::framesUntil(engine, pred, 30);
}

TEST(ServerKill, ASaveCaughtByAKilledServerArrivesAfterItsRestart) {
    Log::setConsoleEnabled(false);
    Settings::shared().deleteAll();
    server::test::TempDir dir;
    auto primero = std::make_unique<ServerProcess>(dir.path() / "srv", 0);
    const int port = primero->port();
    ASSERT_GT(port, 0) << "lapida-server did not start";
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    Engine engine{9};
    services::BackendClient cliente(base);
    DeviceStore almacen(dir.path() / "device.json");
    DatosJugador* dj = arrancarPerfil(engine, cliente, almacen);
    engine.createObject("ObtencionDatosTienda").addComponent<ObtencionDatosTienda>().direccion =
        base + "/v1/content/tuning-table";
    auto& bc = engine.createObject("BackendController").addComponent<BackendController>();
    bc.backend = &cliente;
    bc.dispositivo = {server::hexEncode(server::randomBytes(16)),
                      server::hexEncode(server::randomBytes(32))};
    // The packed content folder has no table: the menu opens on the login's four or five tasks
    // only once the table is there, so count the profile's side instead.
    ASSERT_TRUE(hasta(engine, [&] {
        return cliente.loggedIn() && !dj->pendienteDeEnvio() && bc.actualTasks >= 3;
    }));
    const std::string playerId = cliente.playerId();

    dj->anadirMonedasSimple(55);
    ASSERT_TRUE(dj->guardando());
    primero->killHard();
    ASSERT_TRUE(hasta(engine, [&] { return !dj->guardando(); })) << "the save in flight fails";
    EXPECT_TRUE(dj->pendienteDeEnvio());
    const nlohmann::json* copia = almacen.find("profile");
    ASSERT_TRUE(copia);
    EXPECT_EQ((*copia)["monedas"], 55);
    EXPECT_EQ((*copia)["pending"], true) << "the device keeps the change marked unsent";

    auto segundo = std::make_unique<ServerProcess>(dir.path() / "srv", port);
    ASSERT_EQ(segundo->port(), port);
    ASSERT_TRUE(hasta(engine, [&] { return !dj->pendienteDeEnvio(); }))
        << "the retry reaches the server";
    segundo->stop();
    server::SqliteStorage db(dir.path() / "srv" / "backend.db");
    EXPECT_EQ(db.getUserData(playerId)["Monedas"], "55");
    Log::setConsoleEnabled(true);
}

// Started with the server down, the player goes offline; the reconnection keeps trying in the
// background and, once the server answers, the coins earned offline reach it without a restart.
TEST(ServerKill, OfflinePlayHandsItsCoinsOverWhenTheServerComesUp) {
    Log::setConsoleEnabled(false);
    Settings::shared().deleteAll();
    server::test::TempDir dir;
    int port = 0;
    {
        ServerProcess sondeo(dir.path() / "srv", 0);  // learns a port the server can take
        port = sondeo.port();
    }
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Engine engine{9};
    services::BackendClient cliente(base);
    DeviceStore almacen(dir.path() / "device.json");
    DatosJugador* dj = arrancarPerfil(engine, cliente, almacen);
    GameObject& panel = engine.createObject("PanelFallo");
    auto& bc = engine.createObject("BackendController").addComponent<BackendController>();
    bc.backend = &cliente;
    bc.panelFallo = &panel;
    panel.setActive(false);
    bc.dispositivo = {server::hexEncode(server::randomBytes(16)),
                      server::hexEncode(server::randomBytes(32))};
    ASSERT_TRUE(hasta(engine, [&] { return panel.activeSelf(); }));
    bc.JugarSinConexion();
    ASSERT_TRUE(hasta(engine, [&] { return engine.activeScene().name == "MainMenu"; }));
    dj->anadirMonedasSimple(64);
    for (int i = 0; i < 120; ++i) engine.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(dj->pendienteDeEnvio());

    ServerProcess srv(dir.path() / "srv", port);
    ASSERT_EQ(srv.port(), port);
    ASSERT_TRUE(hasta(engine, [&] { return cliente.loggedIn() && !dj->pendienteDeEnvio(); }));
    EXPECT_EQ(dj->monedas, 64);
    const std::string playerId = cliente.playerId();
    ASSERT_TRUE(hasta(engine, [&] { return dj->username == playerId.substr(0, 10); }))
        << "the account made on reconnection gets its default name";
    srv.stop();
    server::SqliteStorage db(dir.path() / "srv" / "backend.db");
    EXPECT_EQ(db.getUserData(playerId)["Monedas"], "64");
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida
