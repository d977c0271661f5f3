// The start-up against a real lapida-server on loopback: a new account, an existing one, a
// linked account logging in with Google, saves that overlap, a wrong install secret, and a start
// with the server down that plays offline and hands the coins over once the server is back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/BackendController.h"
#include "online/ReconexionBackend.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/services/BackendClient.h"
#include "platform/services/GoogleSignIn.h"
#include "platform/settings/DeviceStore.h"
#include "platform/settings/Settings.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"
#include "tests/support/StartupProfile.h"

namespace lapida {
namespace {

using server::test::TempDir;
using server::test::TestServer;

// The values are JSON numbers here, but ObtencionDatosTienda hands the cells out as text: the
// first test finds "1000" in cell 0 of B1.
constexpr const char* kTabla = R"({"tienda":{"B1":[1000,500,30,"b1"],"B2":[2400,550,30,"b2"]}})";

// Plain HTTP on loopback. Handing over a port where nothing listens is how a test gets a server
// that is down.
std::string url(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

/// One launch of the game's start-up: its own engine, profile, fetcher and controller, over a
/// device store in `dir` that outlives the launch.
struct Arranque {
    // No frame runs in here, so the controller already has its backend and credentials when the
    // test's first frame starts the work. The profile is set up before the controller is created.
    Arranque(const std::string& base, const std::filesystem::path& dir,
             online::CredencialesDispositivo disp)
        : cliente(base), almacen(dir / "device.json") {
        dj = arrancarPerfil(engine, cliente, almacen);
        GameObject& t = engine.createObject("ObtencionDatosTienda");
        tabla = &t.addComponent<ObtencionDatosTienda>();
        tabla->direccion = base + "/v1/content/tuning-table";
        GameObject& c = engine.createObject("BackendController");
        bc = &c.addComponent<BackendController>();
        bc->backend = &cliente;
        bc->dispositivo = std::move(disp);
        // Subscribed before the first frame so that no finished task is missed. The table fetch is
        // not part of this count, which is why the tests expect one less than the number of
        // start-up steps.
        DatosJugador::NewTaskDone.subscribe(this, [this] { ++tareasPerfil; });
    }
    // NewTaskDone is static and outlives the launch, while its callback holds `this`. Left
    // subscribed, a second launch in the same test would call into a destroyed Arranque.
    ~Arranque() { DatosJugador::NewTaskDone.unsubscribe(this); }

    // Advances game time by 1/60 s but sleeps for only 1 ms of real time. The pause gives the
    // requests to the server a chance to progress between frames.
    void frame() {
        engine.runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    /// Frames until `pred` holds; false after 20 s of wall time.
    template <class P>
    bool hasta(P pred) {
        return test::framesUntil(engine, pred, 20);
    }
    bool enMenu() {
        return hasta([this] { return engine.activeScene().name == "MainMenu"; });
    }
    // Both halves are needed: having nothing to send proves little before a login. Tests call this
    // before reading the server's storage, because reaching the menu does not mean that the last
    // save has arrived.
    bool sincronizado() {
        return hasta([this] { return !dj->pendienteDeEnvio() && cliente.loggedIn(); });
    }

    Engine engine{5};
    services::BackendClient cliente;
    DeviceStore almacen;
    DatosJugador* dj = nullptr;
    ObtencionDatosTienda* tabla = nullptr;
    // Owned by the engine and destroyed with the start-up scene. Use it only before enMenu()
    // succeeds; after that the pointer dangles.
    BackendController* bc = nullptr;
    int tareasPerfil = 0;
};

class StartupEndToEnd : public ::testing::Test {
  protected:
    // Settings and the log counters are shared by the whole process, so both start clean: several
    // tests compare Log::errorCount() with exact values. The table must be in place before a
    // launch asks for it.
    void SetUp() override {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        Settings::shared().deleteAll();
        srv.writeContent("tuning-table.json", kTabla);
    }
    // The linked-account test stores LINKEDTOGOOGLE and a Google account name in shared state.
    // Without this clean-up they would carry over into later tests.
    void TearDown() override {
        Settings::shared().deleteAll();
        services::GoogleSignIn::reset();
        Log::setConsoleEnabled(true);
    }
    // Two fresh random values in hex, 32 and 64 digits long. The server has not met them, so the
    // first login with them makes a new account; a test that wants the same account again must
    // reuse the returned object.
    online::CredencialesDispositivo nuevoDispositivo() {
        return {server::hexEncode(server::randomBytes(16)),
                server::hexEncode(server::randomBytes(32))};
    }
    // Reads the storage directly, past the client and the device copy, so it shows what really
    // arrived. The map is a copy, and operator[] on an absent key gives an empty string, which
    // fails the comparisons instead of throwing.
    std::map<std::string, std::string> datosEnServidor(const std::string& playerId) {
        return srv.storage().getUserData(playerId);
    }

    TestServer srv{[](server::ServerSettings& s) { s.devSignIn = true; }};
    // Stands for one device: launches given this path share its device.json, and a second TempDir
    // in the same test acts as another device.
    TempDir dir;
};

TEST_F(StartupEndToEnd, ANewAccountIsSetUpInFiveStepsAndTheNextLaunchFindsItInFour) {
    auto disp = nuevoDispositivo();
    std::string playerId;
    {
        Arranque a(url(srv.port()), dir.path(), disp);
        ASSERT_TRUE(a.enMenu());  // the controller is gone with the start-up scene
        EXPECT_EQ(a.tareasPerfil, 4) << "reset, name, ranking values, first save (+ the table)";
        playerId = a.cliente.playerId();
        EXPECT_EQ(a.dj->username, playerId.substr(0, 10));
        EXPECT_EQ(a.tabla->dataDic.at("B1")[0], "1000");
        auto stats = srv.storage().getStatistics(playerId);
        EXPECT_FALSE(stats.empty()) << "the ranking values were created";
        // The menu can come up while the first save is still on its way, so the server's copy is
        // read only after this wait.
        ASSERT_TRUE(a.sincronizado());
        EXPECT_EQ(datosEnServidor(playerId)["Monedas"], "0") << "the first save went out";
        EXPECT_EQ(datosEnServidor(playerId)["FirstGame"], "True");
        a.dj->anadirMonedasSimple(250);
        ASSERT_TRUE(a.sincronizado());
        EXPECT_EQ(datosEnServidor(playerId)["Monedas"], "250");
    }
    {
        // The same credentials and directory as before. The first launch ended with its block, so
        // the two do not overlap.
        Arranque b(url(srv.port()), dir.path(), disp);
        ASSERT_TRUE(b.enMenu());
        EXPECT_EQ(b.tareasPerfil, 3) << "account, user data, statistics (+ the table)";
        EXPECT_EQ(b.cliente.playerId(), playerId);
        EXPECT_EQ(b.dj->monedas, 250);
        EXPECT_EQ(b.dj->username, playerId.substr(0, 10));
    }
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(StartupEndToEnd, WithNothingPendingTheBackendCopyWinsOverTheDevice) {
    auto disp = nuevoDispositivo();
    std::string playerId;
    {
        Arranque a(url(srv.port()), dir.path(), disp);
        ASSERT_TRUE(a.enMenu());
        // Clears the pending mark on the device copy. With it still set, this would be the case of
        // the offline test, where the unsent device values are the ones that survive.
        ASSERT_TRUE(a.sincronizado());
        playerId = a.cliente.playerId();
    }
    // Another device of the same account saved meanwhile.
    srv.storage().updateUserData(playerId, {{"Monedas", "900"}, {"RamaB", "2"}}, 64, 1);
    // The device copy still says 0 coins and the server says 900, so the value found after the
    // start tells which side won.
    Arranque b(url(srv.port()), dir.path(), disp);
    ASSERT_TRUE(b.enMenu());
    EXPECT_EQ(b.dj->monedas, 900);
    EXPECT_EQ(b.dj->RamaB, 2);
}

TEST_F(StartupEndToEnd, MalformedStoredValuesKeepTheFieldAndStillCount) {
    auto disp = nuevoDispositivo();
    std::string playerId;
    {
        Arranque a(url(srv.port()), dir.path(), disp);
        ASSERT_TRUE(a.enMenu());
        a.dj->anadirMonedasSimple(40);
        ASSERT_TRUE(a.sincronizado());
        playerId = a.cliente.playerId();
    }
    // "muchas" is no number. "false" is lower case, unlike the "True" that the game itself writes,
    // so this also checks that the reader accepts that spelling.
    srv.storage().updateUserData(playerId, {{"Monedas", "muchas"}, {"FirstGame", "false"}}, 64, 1);
    int avisos = 0;
    // Counts only warnings that quote the Monedas key, so other log lines cannot spoil the exact
    // count. The callback refers to a local variable and has to be removed before the test
    // returns.
    int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Warning && m.find("\"Monedas\"") != std::string::npos) ++avisos;
    });
    Arranque b(url(srv.port()), dir.path(), disp);
    ASSERT_TRUE(b.enMenu()) << "the user-data task still counts";
    Log::removeListener(id);
    // The server no longer holds a usable number, so the 40 can only come from the device copy
    // left by the first launch.
    EXPECT_EQ(b.dj->monedas, 40) << "the malformed value keeps the field";
    EXPECT_FALSE(b.dj->firstGame) << "the other keys are read";
    EXPECT_EQ(avisos, 1);
}

TEST_F(StartupEndToEnd, OverlappingSavesEndWithTheLatestValuesOneAtATime) {
    Arranque a(url(srv.port()), dir.path(), nuevoDispositivo());
    ASSERT_TRUE(a.enMenu());
    ASSERT_TRUE(a.sincronizado());
    int maxEnVuelo = 0;
    // Adds 1 + 2 + ... + 20 = 210 coins and 20 multipliers. A frame runs only after every third
    // change, six times in all, so several changes pile up while a save may be under way.
    for (int i = 1; i <= 20; ++i) {
        a.dj->anadirMonedasSimple(i);
        a.dj->anadirMultiplicador(1, 2);
        maxEnVuelo =
            std::max<int>(maxEnVuelo, static_cast<int>(net::HttpClient::shared().inFlight()));
        if (i % 3 == 0) a.frame();
    }
    EXPECT_LE(maxEnVuelo, 1) << "one save (one batch of it) on the wire at a time";
    ASSERT_TRUE(a.sincronizado());
    auto datos = datosEnServidor(a.cliente.playerId());
    EXPECT_EQ(datos["Monedas"], "210");
    EXPECT_EQ(datos["CantiMulti"], "20");
    EXPECT_EQ(datos["GradoMulti"], "2");
    // A synchronised profile also has to be marked as such on the device, or the next launch would
    // treat these values as unsent.
    const nlohmann::json* copia = a.almacen.find("profile");
    ASSERT_TRUE(copia);
    EXPECT_EQ((*copia)["monedas"], 210);
    EXPECT_EQ((*copia)["pending"], false);
}

TEST_F(StartupEndToEnd, ALinkedAccountLogsInWithGoogleFromAnotherDevice) {
    std::string playerId;
    {
        Arranque a(url(srv.port()), dir.path(), nuevoDispositivo());
        ASSERT_TRUE(a.enMenu());
        a.dj->anadirMonedasSimple(77);
        ASSERT_TRUE(a.sincronizado());
        playerId = a.cliente.playerId();
        services::GoogleSignIn::instance().setBackendUrl(url(srv.port()));
        services::GoogleSignIn::instance().setAccountName("ana");
        bool hecho = false, ok = false;
        // A failed ASSERT inside a callback leaves only the callback, not the test. `hecho` then
        // stays false and the wait below fails after its 20 s.
        services::GoogleSignIn::instance().authenticate([&](bool s, const std::string&) {
            ASSERT_TRUE(s);
            a.cliente.linkGoogle(
                services::GoogleSignIn::instance().serverAuthCode(),
                [&](const services::Empty&) { hecho = ok = true; },
                [&](const services::BackendError&) { hecho = true; });
        });
        // The callbacks hold references to locals of this block, so the answer must arrive before
        // the block ends.
        ASSERT_TRUE(a.hasta([&] { return hecho; }));
        ASSERT_TRUE(ok);
        Settings::shared().setString("LINKEDTOGOOGLE", "true");
    }
    TempDir otro;
    services::GoogleSignIn::instance().setBackendUrl(url(srv.port()));
    services::GoogleSignIn::instance().setAccountName("ana");
    // With a new directory and new credentials, only the stored LINKEDTOGOOGLE setting and the
    // Google account tie this launch to the first account.
    Arranque b(url(srv.port()), otro.path(), nuevoDispositivo());
    ASSERT_TRUE(b.enMenu());
    EXPECT_EQ(b.cliente.playerId(), playerId);
    EXPECT_EQ(b.dj->monedas, 77);
    EXPECT_TRUE(b.dj->linkedToGoogle);
    EXPECT_EQ(b.tareasPerfil, 3);
}

TEST_F(StartupEndToEnd, AWrongInstallSecretIsRefusedAndSaidOnScreen) {
    auto disp = nuevoDispositivo();
    {
        Arranque a(url(srv.port()), dir.path(), disp);
        ASSERT_TRUE(a.enMenu());
    }
    // The install is already known to the server from the launch above; only the secret changes,
    // so the login is refused instead of creating an account.
    disp.installSecret = server::hexEncode(server::randomBytes(32));
    GameObject* panel = nullptr;
    Arranque b(url(srv.port()), dir.path(), disp);
    panel = &b.engine.createObject("PanelFallo");
    b.bc->panelFallo = panel;
    // Hidden before the first frame, so finding it active later means that the controller showed
    // it.
    panel->setActive(false);
    ASSERT_TRUE(b.hasta([&] { return panel->activeSelf(); }));
    EXPECT_FALSE(b.cliente.loggedIn());
    EXPECT_NE(b.engine.activeScene().name, "MainMenu");
    EXPECT_GE(Log::errorCount(), 1) << "a refused login is an error, not a network hiccup";
}

TEST_F(StartupEndToEnd, WithTheServerDownThePlayerPlaysOfflineAndTheCoinsArriveLater) {
    const int cerrado = test::closedLoopbackPort();
    auto disp = nuevoDispositivo();
    {
        Arranque a(url(cerrado), dir.path(), disp);
        GameObject* panel = &a.engine.createObject("PanelFallo");
        a.bc->panelFallo = panel;
        panel->setActive(false);
        ASSERT_TRUE(a.hasta([&] { return panel->activeSelf(); }));
        EXPECT_FALSE(a.cliente.loggedIn());
        // Called only once the failure panel is up, as a player would press it, and while the
        // start-up scene still holds the controller.
        a.bc->JugarSinConexion();
        ASSERT_TRUE(a.enMenu());
        a.dj->anadirMonedasSimple(120);
        EXPECT_TRUE(a.dj->pendienteDeEnvio());
        EXPECT_EQ(Log::errorCount(), 0) << "an unreachable server is a warning";
    }
    // The next launch finds the server: the unsent coins become the new account's.
    Arranque b(url(srv.port()), dir.path(), disp);
    EXPECT_EQ(b.dj->monedas, 0) << "not yet loaded";
    b.frame();
    EXPECT_EQ(b.dj->monedas, 120) << "the device copy is loaded before the login answers";
    ASSERT_TRUE(b.enMenu());
    ASSERT_TRUE(b.sincronizado());
    EXPECT_EQ(b.dj->monedas, 120);
    EXPECT_EQ(datosEnServidor(b.cliente.playerId())["Monedas"], "120");
}

TEST_F(StartupEndToEnd, GoingToTheBackgroundWritesTheDeviceCopyAtOnce) {
    Arranque a(url(srv.port()), dir.path(), nuevoDispositivo());
    ASSERT_TRUE(a.enMenu());
    // No frame runs between this edit and the check, so only the focus handler can have written
    // it.
    a.dj->monedas = 321;  // a direct edit, not yet seen by the end-of-frame check
    InputSystem::notifyFocusLost();
    // A second store opened on the same file reads what is on disk, not what the running launch
    // holds in memory.
    DeviceStore relectura(dir.path() / "device.json");
    const nlohmann::json* copia = relectura.find("profile");
    ASSERT_TRUE(copia);
    EXPECT_EQ((*copia)["monedas"], 321);
}

}  // namespace
}  // namespace lapida
