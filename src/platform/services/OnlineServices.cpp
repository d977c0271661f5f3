/*
 * Brings up the online side in order of need: first the backend's base address, starting an
 * embedded server if none is given, then the endpoints, device identity, backend client and
 * sign-in that depend on it. The finished object publishes itself through gInstance, which the
 * static getters read. attach() later adds the ads' frame step to an engine, which must still
 * exist when this object is destroyed. The destructor undoes this in turn, waiting for running
 * transfers before it stops the server.
 */
#include "platform/services/OnlineServices.h"

#include <chrono>
#include <thread>

#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/services/GoogleSignIn.h"
#include "platform/services/MobileAds.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include "server/EmbeddedServer.h"
#endif

namespace lapida::services {

namespace {
// Not an owner. It is set at the end of the constructor, so it never shows a half-built instance;
// a second instance takes it over.
OnlineServices* gInstance = nullptr;
}

class OnlineServices::AdsSystem : public EngineSystem {
  public:
    explicit AdsSystem(Engine& e) : engine_(e) {}
    // Unscaled time is needed because a playing ad holds game time; a countdown on game time would
    // stand still with it.
    void frameStart() override { MobileAds::tick(engine_.unscaledDeltaTime()); }
    void render() override { MobileAds::draw(); }

  private:
    Engine& engine_;
};

OnlineServices::OnlineServices(const OnlineOptions& options) : titleId_(options.titleId) {
    std::string base = options.backendUrl;
#ifdef __EMSCRIPTEN__
    // In the browser the backend is the server that served the page.
    if (base.empty()) base = emscripten_run_script_string("window.location.origin");
#else
    if (base.empty()) {
        embedded_ = std::make_shared<server::EmbeddedServer>();
        server::EmbeddedOptions eo;
        eo.titleId = options.titleId;
        eo.log = [](server::ServerLogLevel level, const std::string& line) {
            // The server's threads reach the game log through the main thread.
            std::string text = "backend: " + line;
            postToMainThread([level, text] {
                if (level == server::ServerLogLevel::Error)
                    Log::error(text);
                else if (level == server::ServerLogLevel::Warning)
                    Log::warning(text);
                else
                    Log::info(text);
            });
        };
        try {
            embedded_->start(options.dataDir / "backend.db", options.contentDir, eo);
        } catch (const std::exception& e) {
            // Any standard exception is turned into a std::runtime_error, the one type the
            // constructor promises, with the cause kept in its text.
            throw std::runtime_error(std::string("the embedded backend did not start: ") +
                                     e.what());
        }
        base = embedded_->baseUrl();
        Log::info("backend: embedded at " + base);
    }
#endif
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Listed in the order of the Endpoints fields. The base has no trailing slash by now, so each
    // address gets exactly one.
    endpoints_ = {base, base + "/v1/content/tuning-table", base + "/v1/content/language",
                  base + "/v1/bug-reports"};
    device_ = DeviceIdentity::loadOrCreate(options.dataDir);
    backend_ = std::make_unique<BackendClient>(base);
    GoogleSignIn::instance().setBackendUrl(base);
    // A Google session is renewed with a fresh code from the sign-in stand-in.
    backend_->setAuthCodeSource([](std::function<void(std::optional<std::string>)> give) {
        GoogleSignIn::instance().authenticate([give](bool ok, const std::string&) {
            // Read inside the callback, once authenticate() has stored its result. A success
            // without a code also gives nullopt, so `give` gets an answer in either case.
            const std::string& code = GoogleSignIn::instance().serverAuthCode();
            give(ok && !code.empty() ? std::optional<std::string>(code) : std::nullopt);
        });
    });
    gInstance = this;
}

OnlineServices::~OnlineServices() {
    // The engine was given a raw pointer, so the system is taken out before ads_ is destroyed.
    if (engine_ && ads_) engine_->removeSystem(ads_.get());
    // Cleared only if it is still this instance, so a newer one stays published.
    if (gInstance == this) gInstance = nullptr;
    // Let the calls in flight reach the embedded server before it goes (at most a second).
    auto& http = net::HttpClient::shared();
    // The count is that of the shared client, so transfers started by other code prolong the wait
    // too.
    for (int i = 0; i < 100 && http.transfersRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
#ifndef __EMSCRIPTEN__
    if (embedded_) embedded_->stop();
#endif
}

OnlineServices* OnlineServices::get() {
    return gInstance;
}

// The pointer belongs to the live instance and must not be kept beyond it.
BackendService* OnlineServices::liveBackend() {
    return gInstance ? &gInstance->backend() : nullptr;
}

bool OnlineServices::liveBackendReady() {
    return gInstance && gInstance->backend().loggedIn();
}

void OnlineServices::attach(Engine& engine) {
    // The first engine stays; later calls do nothing, even with a different engine.
    if (ads_) return;
    engine_ = &engine;
    ads_ = std::make_unique<AdsSystem>(engine);
    engine.addSystem(ads_.get());
}

}  // namespace lapida::services
