// The device identity in the data folder, and the online services starting the embedded
// backend when no address is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/services/DeviceIdentity.h"
#include "platform/services/OnlineServices.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"

namespace lapida::services {
namespace {

using server::test::TempDir;

TEST(DeviceIdentity, MadeOnceKeptPrivateAndRemadeWhenDamaged) {
    Log::setConsoleEnabled(false);
    TempDir dir;
    // The `data` folder does not exist yet; the call has to create it along with the file.
    DeviceIdentity a = DeviceIdentity::loadOrCreate(dir.path() / "data");
    EXPECT_EQ(a.deviceId.size(), 32u);
    EXPECT_EQ(a.installSecret.size(), 64u);
    DeviceIdentity b = DeviceIdentity::loadOrCreate(dir.path() / "data");
    EXPECT_EQ(a.deviceId, b.deviceId);
    EXPECT_EQ(a.installSecret, b.installSecret);
    auto file = dir.path() / "data" / "device-identity.json";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from the mode. What remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This is well-formed JSON with a number where the id belongs and no secret at all, so parsing
    // alone would not reject it. The temporary stream closes at the end of the statement, which
    // puts the text on disk before the next load.
    std::ofstream(file) << "{\"deviceId\": 5}";
    DeviceIdentity c = DeviceIdentity::loadOrCreate(dir.path() / "data");
    EXPECT_NE(c.deviceId, a.deviceId);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".corrupt"));
    // Loading once more gives the same new id, so the replacement was saved and not just returned.
    EXPECT_EQ(DeviceIdentity::loadOrCreate(dir.path() / "data").deviceId, c.deviceId);
    Log::setConsoleEnabled(true);
}

TEST(OnlineServices, WithoutAnAddressTheEmbeddedBackendServesTheGame) {
    setMainThread();
    Log::setConsoleEnabled(false);
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "content");
    std::ofstream(dir.path() / "content" / "tuning-table.json") << R"({"t":{"B1":[1,2,3,"x1"]}})";
    std::string url;
    {
        OnlineServices online(
            {.backendUrl = "", .dataDir = dir.path(), .contentDir = dir.path() / "content"});
        EXPECT_EQ(OnlineServices::get(), &online);
        EXPECT_TRUE(online.embedded());
        url = online.endpoints().backend;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the port follows the colon.
        EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        EXPECT_EQ(online.endpoints().tuningTable, url + "/v1/content/tuning-table");

        std::optional<net::HttpResponse> table;
        net::HttpClient::shared().send({.url = online.endpoints().tuningTable},
                                       [&](const net::HttpResponse& r) { table = r; });
        std::optional<LoginResult> login;
        const auto& id = online.device();
        // The error handler is empty: a failed login shows up as `login` staying unset. Both
        // requests are started before pumping, and their callbacks write to locals that outlive
        // the wait.
        online.backend().loginWithDevice(
            id.deviceId, id.installSecret, true, [&](const LoginResult& r) { login = r; },
            [](const BackendError&) {});
        lapida::test::pumpUntil([&] { return table && login; });
        ASSERT_TRUE(table);
        EXPECT_EQ(table->body, R"({"t":{"B1":[1,2,3,"x1"]}})");
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->newlyCreated);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "backend.db"));
    }
    // Leaving the block destroyed the services, which also clears the global pointer. `url` was
    // copied to an outer variable so it can still be used here.
    EXPECT_EQ(OnlineServices::get(), nullptr);
    // Stopped: the port no longer answers.
    std::optional<net::HttpResponse> after;
    net::HttpClient::shared().send({.url = url + "/v1/health", .timeoutSeconds = 5},
                                   [&](const net::HttpResponse& r) { after = r; });
    lapida::test::pumpUntil([&] { return after.has_value(); });
    ASSERT_TRUE(after);
    // A response object arrives even when nothing answers, with `networkError` set, so waiting for
    // a value works for failures too.
    EXPECT_TRUE(after->networkError);
    drainMainThreadQueue();
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida::services
