// The bug reporter: what a record holds, and that records are never lost or flooded while the
// collector fails, is down, or the game crashes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "content/BugReporterStart.h"
#include "core/RunReplaySource.h"
#include "online/BugReporter.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/log/CrashHandler.h"
#include "platform/log/SecretMask.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "replay/Replay.h"
#include "tests/platform/net/NetTestKit.h"
#include "tests/server/TestServer.h"
#include "tests/support/GameFixture.h"

namespace lapida {
namespace {

using Json = nlohmann::json;
using server::test::TempDir;

// A collector that answers each post with the status `statusFor(n)` gives (n counts from 0)
// after holding it `holdMs`, keeps the records of the posts it accepted, and notes how many posts
// were ever open at once.
class Collector {
public:
    explicit Collector(int port = 0) {
        http_.set_keep_alive_timeout(0);  // stopping must not wait for the client's idle connection
        http_.Post("/v1/bug-reports", [this](const httplib::Request& req, httplib::Response& res) {
            int open = ++open_;
            for (int m = maxOpen_.load(); open > m && !maxOpen_.compare_exchange_weak(m, open);) {
            }
            int n = posts_++;
            if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs.load()));
            int status = statusFor ? statusFor(n) : 200;
            if (status == 200) {
                std::lock_guard lock(mutex_);
                Json body = Json::parse(req.body);
                for (auto& r : body["Logs"]) records_.push_back(r);
                bodies_.push_back(req.body);
                contentTypes_.push_back(req.get_header_value("Content-Type"));
                res.set_content(R"({"stored":)" + std::to_string(body["Logs"].size()) + "}", "application/json");
            } else {
                if (status == 429 || status == 503) res.set_header("Retry-After", retryAfter);
                res.set_content("{}", "application/json");
            }
            res.status = status;
            --open_;
        });
        port_ = port ? (http_.bind_to_port("127.0.0.1", port) ? port : -1) : http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Collector() {
        http_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/bug-reports"; }
    int posts() const { return posts_; }
    int maxOpen() const { return maxOpen_; }
    std::vector<Json> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::multiset<std::string> messages() {
        std::multiset<std::string> out;
        for (auto& r : records()) out.insert(r["Message"].get<std::string>());
        return out;
    }
    std::string firstContentType() {
        std::lock_guard lock(mutex_);
        return contentTypes_.empty() ? "" : contentTypes_.front();
    }

    std::function<int(int)> statusFor;
    std::atomic<int> holdMs{0};
    std::string retryAfter = "1";

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> posts_{0}, open_{0}, maxOpen_{0};
    std::mutex mutex_;
    std::vector<Json> records_;
    std::vector<std::string> bodies_, contentTypes_;
};

// The run's recorder as the reporter sees it: a run number, and replays handed over when the test
// says the frame is over.
struct FakeRunSource : RunReplaySource {
    FakeRunSource() { active = this; }
    ~FakeRunSource() override { active = nullptr; }
    std::uint64_t recordingRun() const override { return run; }
    void requestReplay(Delivery done) override { asked.push_back(std::move(done)); }
    void frameOver() {
        auto now = std::move(asked);
        asked.clear();
        for (auto& d : now) d(next);
    }
    std::uint64_t run = 0;
    std::string next;
    std::vector<Delivery> asked;
};

class BugReporterTest : public testing::GameFixture {
protected:
    void SetUp() override {
        Application::setDataDir(dir.path());
        GameFixture::SetUp();
        dj->username = "Calavera";
    }
    void TearDown() override {
        closeReporter();
        GameFixture::TearDown();
    }
    BugReporter& open(const std::string& url) {
        content::createBugReporter(engine);
        BugReporter::bugReporter->setEndpoint(url);
        return *BugReporter::bugReporter;
    }
    void closeReporter() {
        if (BugReporter::bugReporter) engine.destroy(&BugReporter::bugReporter->gameObject());
        frames(1);
    }
    // Frames (with a breath between them, so answers arrive) until `done`; false after 20 s.
    template <class P>
    bool until(P done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            frames(1);
            checkOnePost();
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    void checkOnePost() { ASSERT_LE(net::HttpClient::shared().inFlight(), 1u); }
    bool settled() {
        auto* r = BugReporter::bugReporter;
        return r && r->pending() == 0 && r->dropped() == 0 && !r->posting();
    }

    TempDir dir;
};

TEST_F(BugReporterTest, RecordsHoldTheSixMembersInOrderAndOnlyErrorsAndExceptionsCount) {
    Collector c;
    BugReporter& r = open(c.url());
    EXPECT_EQ(r._userId, "Calavera");
    EXPECT_EQ(r._version, Application::version());
    Log::info("una linea");
    Log::warning("un aviso");
    EXPECT_EQ(r.pending(), 0u);
    std::string longTrace(400, 'x');
    longTrace.replace(248, 2, "\xc3\xb1");  // 'ñ' straddles the cut: kept whole
    Log::write(LogKind::Error, "fallo uno", longTrace);
    Log::write(LogKind::Exception, "fallo dos", " ");
    ASSERT_TRUE(until([&] { return settled(); }));
    auto records = c.records();
    ASSERT_EQ(records.size(), 2u);
    // nlohmann::json sorts keys when it parses; the order is checked on the raw body.
    std::string body = c.bodies().front();
    std::size_t at = 0;
    for (const char* k : {"\"Version\"", "\"UserId\"", "\"Type\"", "\"Message\"", "\"StackTrace\"", "\"Date\""}) {
        std::size_t next = body.find(k, at);
        ASSERT_NE(next, std::string::npos) << k;
        at = next;
    }
    EXPECT_EQ(body.rfind("{\"Logs\":[{\"Version\"", 0), 0u);
    EXPECT_EQ(c.firstContentType(), "application/json");
    EXPECT_EQ(records[0]["Type"], "Error");
    EXPECT_EQ(records[0]["UserId"], "Calavera");
    EXPECT_EQ(records[0]["Message"], "fallo uno");
    EXPECT_EQ(records[0]["StackTrace"].get<std::string>(), longTrace.substr(0, 251));  // 250 characters, 251 bytes
    EXPECT_EQ(records[1]["Type"], "Exception");
    EXPECT_EQ(records[1]["StackTrace"], " ");
    EXPECT_EQ(r.sent(), 2u);
}

TEST(BugReporterRecord, DatesAreUtcDayMonthYearAndAnHourWithoutZero) {
    EXPECT_EQ(BugReporter::dateText(0), "01/01/1970 0:00:00");
    EXPECT_EQ(BugReporter::dateText(1736067787), "05/01/2025 9:03:07");
    EXPECT_EQ(BugReporter::dateText(1766664000 + 11 * 3600 + 5), "25/12/2025 23:00:05");
    EXPECT_EQ(BugReporter::firstChars("", 250), "");
    EXPECT_EQ(BugReporter::firstChars("abc", 2), "ab");
    EXPECT_EQ(BugReporter::firstChars("a\xc3\xb1" "b", 2), "a\xc3\xb1");
}

TEST_F(BugReporterTest, WithoutAProfileTheNameIsDesconocidoAndAnEmptyNameStaysEmpty) {
    dj->username = "";
    EXPECT_EQ(open("")._userId, "");
    closeReporter();
    engine.destroy(&dj->gameObject());
    frames(1);
    EXPECT_EQ(open("")._userId, "desconocido");
}

TEST_F(BugReporterTest, ASecondReporterGoesAndTheFirstStays) {
    BugReporter& first = open("");
    GameObject& o = engine.createObject("OtraEscena");
    o.addComponent<BugReporter>();
    frames(1);
    EXPECT_EQ(BugReporter::bugReporter, &first);
    EXPECT_EQ(engine.findObjectsOfType<BugReporter>(true).size(), 1u);
    Log::error("una vez");
    EXPECT_EQ(first.pending(), 1u);
}

// The Part's reporter empties the whole list on success, so a record logged while a post is on
// the way is lost when only that post is allowed. Here it stays and goes next.
TEST_F(BugReporterTest, ASuccessRemovesOnlyWhatItCarried) {
    Collector c;
    c.holdMs = 150;
    BugReporter& r = open(c.url());
    Log::error("primero");
    ASSERT_TRUE(r.posting());
    Log::error("durante");
    EXPECT_EQ(r.pending(), 2u);
    ASSERT_TRUE(until([&] { return r.sent() >= 1; }));
    EXPECT_EQ(r.sent(), 1u);
    EXPECT_EQ(r.pending(), 1u);
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_EQ(c.messages(), (std::multiset<std::string>{"primero", "durante"}));
    EXPECT_EQ(c.posts(), 2);
}

// An error every frame against a collector that fails every other post (and holds each answer,
// so overlapping posts would show): one post at a time, and every record arrives.
TEST_F(BugReporterTest, ErrorsEveryFrameAgainstACollectorFailingEveryOtherPost) {
    Collector c;
    c.holdMs = 3;
    c.statusFor = [](int n) { return n % 2 == 0 ? 500 : 200; };
    BugReporter& r = open(c.url());
    std::set<std::string> logged;
    for (int i = 0; i < 240; ++i) {
        std::string m = "fallo " + std::to_string(i);
        Log::error(m);
        logged.insert(m);
        frames(1);
        checkOnePost();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(until([&] { return settled(); }));
    auto got = c.messages();
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), logged);
    EXPECT_EQ(c.maxOpen(), 1);
    EXPECT_LT(c.posts(), 240);  // records logged during a post share the next one
    EXPECT_EQ(r.sent(), 240u);
}

// The collector goes away for a minute of game time while errors keep coming, then returns on
// the same port: the attempts space out (backoff), none overlap, and nothing is lost.
TEST_F(BugReporterTest, ACollectorDownForAMinuteThenBackLosesNothing) {
    auto c = std::make_unique<Collector>();
    int port = c->port();
    BugReporter& r = open(c->url());
    Log::error("antes");
    ASSERT_TRUE(until([&] { return settled(); }));
    c.reset();  // down

    std::set<std::string> logged = {"antes"};
    int attempts = 0;
    bool wasPosting = false;
    double downUntil = engine.unscaledTime() + 60;
    for (int i = 0; engine.unscaledTime() < downUntil; ++i) {
        if (i % 30 == 0) {
            std::string m = "caido " + std::to_string(i);
            Log::error(m);
            logged.insert(m);
        }
        frames(1);
        checkOnePost();
        if (r.posting() && !wasPosting) ++attempts;
        wasPosting = r.posting();
        if (r.posting()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Backoff from 1 s doubling: about 7 attempts in a minute, not one per error (120 errors).
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 10);
    EXPECT_GT(r.retryIn(), 0.0);

    c = std::make_unique<Collector>(port);  // back
    ASSERT_EQ(c->port(), port);
    ASSERT_TRUE(until([&] { return settled(); }));
    auto got = c->messages();
    logged.erase("antes");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), logged);
    EXPECT_EQ(c->maxOpen(), 1);
}

TEST_F(BugReporterTest, RetryAfterOn429And503IsHonoured) {
    for (int status : {429, 503}) {
        Collector c;
        c.retryAfter = "120";
        c.statusFor = [status](int n) { return n == 0 ? status : 200; };
        BugReporter& r = open(c.url());
        Log::error("limitado");
        ASSERT_TRUE(until([&] { return c.posts() == 1 && !r.posting(); }));
        EXPECT_GE(r.retryIn(), 119.0) << status;
        seconds(60);
        EXPECT_EQ(c.posts(), 1) << status;
        r.SendError();  // a button may still send at once
        ASSERT_TRUE(until([&] { return settled(); }));
        closeReporter();
    }
}

TEST_F(BugReporterTest, TheListIsBoundedAndTheNextPostSaysHowManyWereDropped) {
    BugReporter& r = open("http://127.0.0.1:" + std::to_string(lapida::test::closedLoopbackPort()) + "/v1/bug-reports");
    for (std::size_t i = 0; i < BugReporter::kMaxRecords + 50; ++i) Log::error("fallo " + std::to_string(i));
    EXPECT_EQ(r.pending(), BugReporter::kMaxRecords);
    EXPECT_EQ(r.dropped(), 50u);
    Collector c;
    r.setEndpoint(c.url());
    ASSERT_TRUE(until([&] { return !r.posting(); }));
    r.SendError();
    ASSERT_TRUE(until([&] { return settled(); }));
    auto got = c.records();
    ASSERT_EQ(got.size(), BugReporter::kMaxRecords + 1);
    EXPECT_EQ(got.front()["Message"], "fallo 50");  // the oldest went first
    EXPECT_NE(got.back()["Message"].get<std::string>().find("50 records were dropped"), std::string::npos);
}

TEST_F(BugReporterTest, UndeliveredRecordsOutliveTheLaunch) {
    FakeRunSource source;
    BugReporter& r = open("http://127.0.0.1:" + std::to_string(lapida::test::closedLoopbackPort()) + "/v1/bug-reports");
    Log::error("guardado uno");
    source.run = 1;
    source.next = "the run's replay";  // the stand-in collector does not read it
    Log::exception("guardado dos", "  at somewhere\n");
    source.frameOver();
    ASSERT_TRUE(until([&] { return !r.posting(); }));
    closeReporter();  // the game ends without having delivered them
    ASSERT_TRUE(std::filesystem::exists(dir.path() / BugReporter::kPendingFileName));

    Collector c;
    Settings::shared().setString(BugReporter::kEndpointSetting, c.url());
    content::createBugReporter(engine);
    Settings::shared().deleteKey(BugReporter::kEndpointSetting);
    EXPECT_EQ(BugReporter::bugReporter->pending(), 2u);
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_EQ(c.messages(), (std::multiset<std::string>{"guardado uno", "guardado dos"}));
    for (auto& rec : c.records())  // the replay waited on the device with its record
        EXPECT_EQ(rec.value("Replay", ""),
                  rec["Message"] == "guardado dos" ? net::base64Encode(source.next) : "");
    frames(40);  // the emptied list is written too
    EXPECT_FALSE(std::filesystem::exists(dir.path() / BugReporter::kPendingFileName));
}

TEST_F(BugReporterTest, ARecordTheCollectorRefusesForGoodIsCountedNotRetriedForever) {
    Collector c;
    c.statusFor = [](int n) { return n == 0 ? 413 : 200; };
    open(c.url());
    Log::error("demasiado");
    ASSERT_TRUE(until([&] { return settled(); }));
    auto got = c.records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0]["Message"].get<std::string>().find("1 records were dropped"), std::string::npos);
}

TEST_F(BugReporterTest, SecretsAreMaskedBeforeARecordIsMade) {
    Collector c;
    BugReporter& r = open(c.url());
    SecretMask::remember("un-secreto-recordado");
    Log::write(LogKind::Error, "login failed for ticket=AbCdEfGh12 and un-secreto-recordado",
               "Authorization: Bearer tok3n-Value\n");
    ASSERT_TRUE(until([&] { return settled(); }));
    std::string body = c.bodies().front();
    for (const char* secret : {"AbCdEfGh12", "un-secreto-recordado", "tok3n-Value"})
        EXPECT_EQ(body.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.sent(), 1u);
    SecretMask::forgetAll();
}

TEST(SecretMask, HidesSecretShapesAndLeavesOrdinaryTextAlone) {
    struct Case {
        std::string in, out;
    };
    const std::string ticket = "q3Zb-8Xk_2vTn9RsLm4PwYc7HdJf6GaE1uKoNiBt0Vh";  // 43: 256 bits in base64url
    const std::string secret(64, 'a');
    const Case cases[] = {
        {"{\"sessionTicket\":\"" + ticket + "\"}", "{\"sessionTicket\":\"***\"}"},
        {"installSecret = 9f86d081884c7d65", "installSecret = ***"},
        {"Authorization: Bearer " + ticket, "Authorization: Bearer ***"},
        {"code v1.eyJhdWQiOiJMQVBJREEifQ.c2lnbmF0dXJlLWJ5dGVz used", "code *** used"},
        {"serverAuthCode: v1.abc.def", "serverAuthCode: ***"},
        {"hex " + secret + " end", "hex *** end"},
        {"bare " + ticket + ".", "bare ***."},
        {"backend: POST /v1/login/device 401 client=127.0.0.1", "backend: POST /v1/login/device 401 client=127.0.0.1"},
        {"  at _ZN6lapida11BugReporter5OnLogERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE+0x1a",
         "  at _ZN6lapida11BugReporter5OnLogERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE+0x1a"},
        {"at 0x7ffd12345678 in lapida::Engine::runFrame(float)", "at 0x7ffd12345678 in lapida::Engine::runFrame(float)"},
        {"Error, puede que no tenga red", "Error, puede que no tenga red"},
    };
    for (const Case& c : cases) EXPECT_EQ(SecretMask::mask(c.in), c.out) << c.in;
}

// ---- crashes ----

__attribute__((noinline, no_sanitize("undefined"))) void crashOnPurpose() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

[[noreturn]] __attribute__((noinline)) void throwOnPurpose() { throw std::runtime_error("nadie me atrapa"); }

// Runs `body` in a child process that has the crash handler; answers the signal it died of.
int deathOf(const std::filesystem::path& file, void (*body)()) {
    pid_t pid = ::fork();
    if (pid == 0) {
        CrashHandler::install(file);
        CrashHandler::setContext("9.9.9", "Calavera");
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(CrashHandler, ANullDereferenceLeavesARecordWithTheStack) {
    TempDir dir;
    auto file = dir.path() / "crash-report.txt";
    EXPECT_EQ(deathOf(file, crashOnPurpose), SIGSEGV);
    auto record = CrashHandler::take(file);
    ASSERT_TRUE(record);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(record->message, "Fatal signal SIGSEGV (segmentation fault)");
    EXPECT_EQ(record->version, "9.9.9");
    EXPECT_EQ(record->userId, "Calavera");
    EXPECT_NE(record->stackTrace.find("crashOnPurpose"), std::string::npos) << record->stackTrace;
    EXPECT_GT(record->utcSeconds, 1'700'000'000);
}

TEST(CrashHandler, AnUncaughtExceptionLeavesOneRecordNamingIt) {
    TempDir dir;
    auto file = dir.path() / "crash-report.txt";
    // On a thread of its own, where nothing (not even the test framework) catches it.
    EXPECT_EQ(deathOf(file, [] { std::thread([] { throwOnPurpose(); }).join(); }), SIGABRT);
    auto record = CrashHandler::take(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->message, "Uncaught exception: std::runtime_error: nadie me atrapa");
    EXPECT_NE(record->stackTrace.find("throwOnPurpose"), std::string::npos) << record->stackTrace;
    EXPECT_FALSE(CrashHandler::take(file));
}

// The whole way: a child crashes, the next launch's reporter posts its record to a real backend.
TEST_F(BugReporterTest, TheNextLaunchPostsTheCrashRecordToTheBackend) {
    EXPECT_EQ(deathOf(dir.path() / BugReporter::kCrashFileName, crashOnPurpose), SIGSEGV);
    server::test::TestServer backend;
    BugReporter& r = open("http://127.0.0.1:" + std::to_string(backend.port()) + "/v1/bug-reports");
    EXPECT_EQ(r.pending(), 1u);
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_EQ(backend.storage().bugReportCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / BugReporter::kCrashFileName));
}

// A run's worth of errors against a real backend on loopback: every record is stored.
TEST_F(BugReporterTest, ARunsErrorsAllReachTheBackend) {
    server::test::TestServer backend;
    BugReporter& r = open("http://127.0.0.1:" + std::to_string(backend.port()) + "/v1/bug-reports");
    for (int i = 0; i < 120; ++i) {
        if (i % 3 == 0) Log::error("error de la partida " + std::to_string(i));
        frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_EQ(backend.storage().bugReportCount(), 40u);
    EXPECT_EQ(r.sent(), 40u);
}

// Against a real backend: outside a run no replay; in a run the record waits for its run's
// replay and carries it; a repeated fault, a replay over the cap, one the collector refuses and
// one that never comes each leave a note, and every record is stored all the same.
TEST_F(BugReporterTest, AnErrorInARunCarriesTheRunsReplayAndAReplayNeverCostsTheReport) {
    server::test::TestServer backend;
    FakeRunSource source;
    BugReporter& r = open("http://127.0.0.1:" + std::to_string(backend.port()) + "/v1/bug-reports");
    Log::error("fuera de la partida");
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_TRUE(source.asked.empty());

    Replay run;
    run.scene = "Mapa1";
    run.frames.resize(300);
    source.run = 1;
    source.next = run.encode();
    Log::error("fallo en la partida");
    frames(5);
    EXPECT_EQ(r.awaitingReplay(), 1u);
    EXPECT_EQ(backend.storage().bugReportCount(), 1u) << "the record waits for its replay";
    source.frameOver();
    Log::error("fallo en la partida");  // the same fault again: its replay went already
    EXPECT_TRUE(source.asked.empty());
    EXPECT_EQ(r._logs.Logs.back().ReplayNote,
              "the run's replay went with an earlier report of the run");
    ASSERT_TRUE(until([&] { return settled(); }));

    source.run = 2;
    source.next = std::string(BugReporter::kMaxReplayBytes + 1, 'x');
    Log::error("partida larga");
    source.frameOver();
    source.run = 3;
    source.next = "LPRP not really a replay";
    Log::error("replay roto");
    source.frameOver();
    ASSERT_TRUE(until([&] { return settled(); }));
    source.run = 4;
    Log::error("replay que no llega");
    ASSERT_TRUE(until([&] { return settled(); }));  // not waited for beyond a moment
    source.frameOver();                             // too late: nothing changes

    std::map<std::string, server::StoredBugReport> stored;
    for (auto& s : backend.storage().listBugReports(0, std::nullopt))
        stored.emplace(s.record.message, s);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored["fuera de la partida"].replayBytes, 0u);
    EXPECT_EQ(stored["fuera de la partida"].record.replayNote, "");
    ASSERT_EQ(stored["fallo en la partida"].replayBytes, run.encode().size());
    EXPECT_EQ(backend.storage().bugReportReplay(stored["fallo en la partida"].id), run.encode());
    const std::pair<const char*, const char*> notes[] = {
        {"partida larga", "is over the 256 KiB a report carries"},
        {"replay roto", "the collector refused the report with its replay: record "},
        {"replay que no llega", "did not come in time"}};
    for (const auto& [message, note] : notes) {
        EXPECT_EQ(stored[message].replayBytes, 0u) << message;
        EXPECT_NE(stored[message].record.replayNote.find(note), std::string::npos)
            << stored[message].record.replayNote;
    }
    EXPECT_EQ(r.dropped(), 0u);
    EXPECT_EQ(r.sent(), 6u);
}

}  // namespace
}  // namespace lapida
