/*
 * Signs a local account in by posting its name to the backend and keeping the auth code from the
 * reply. All state sits in one process-wide object, which the static calls and instance() share.
 * initializeInstance, activate and setBackendUrl must come before authenticate, which otherwise
 * reports an error and sends nothing. A new sign-in overwrites the result of the last one, also
 * when it fails.
 */
#include "platform/services/GoogleSignIn.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"

namespace lapida::services {

namespace {

GoogleSignIn& storage() {
    static GoogleSignIn s;
    return s;
}

// The local account: LAPIDA_GOOGLE_ACCOUNT, else the login name, reduced to what the sign-in takes.
std::string defaultAccount() {
    const char* v = std::getenv("LAPIDA_GOOGLE_ACCOUNT");
    // A variable that is set but empty counts as unset.
    if (!v || !*v) v = std::getenv("USER");
    std::string out;
    // The limit of 64 counts the characters kept, not those read: "my user!" becomes "myuser".
    for (const char* p = v ? v : ""; *p && out.size() < 64; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '@' || c == '-';
        if (ok) out.push_back(c);
    }
    return out.empty() ? "player" : out;
}

}  // namespace

void GoogleSignIn::initializeInstance(GoogleSignInConfiguration configuration) {
    auto& s = storage();
    s.config_ = std::move(configuration);
    s.initialized_ = true;
}

void GoogleSignIn::setDebugLogEnabled(bool on) {
    storage().debugLog_ = on;
}

void GoogleSignIn::activate() {
    storage().active_ = true;
}

// The account is filled in on access, so an empty name, after reset() or setAccountName(""), falls
// back to the default here.
GoogleSignIn& GoogleSignIn::instance() {
    auto& s = storage();
    if (s.account_.empty()) s.account_ = defaultAccount();
    return s;
}

// Trailing slashes are cut because authenticate() appends a path that begins with one.
void GoogleSignIn::setBackendUrl(std::string baseUrl) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    baseUrl_ = std::move(baseUrl);
}

void GoogleSignIn::setAccountName(std::string account) {
    account_ = std::move(account);
}

void GoogleSignIn::reset() {
    auto& s = storage();
    // Assigned in place, so references from instance() and the `this` held by a running request
    // still point at a live object.
    s = GoogleSignIn();
}

void GoogleSignIn::authenticate(std::function<void(bool, const std::string&)> done) {
    // Early refusals are posted, not called directly, so `done` does not run inside the caller's
    // own call to authenticate().
    auto answer = [done](bool ok, std::string error) {
        postToMainThread([done, ok, error] {
            if (done) done(ok, error);
        });
    };
    if (!initialized_ || !active_) {
        answer(false, "the sign-in service is not initialised and activated");
        return;
    }
    if (baseUrl_.empty()) {
        answer(false, "no sign-in service is configured");
        return;
    }
    if (debugLog_) Log::info("GoogleSignIn: signing in " + account_);
    net::HttpRequest req;
    req.method = "POST";
    req.url = baseUrl_ + "/v1/dev/sign-in";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = nlohmann::json{{"account", account_}}.dump();
    req.timeoutSeconds = 15;
    req.maxRedirects = 0;
    net::HttpClient::shared().send(std::move(req), [this, done](const net::HttpResponse& r) {
        std::string error;
        std::string code;
        if (r.networkError) {
            error = "the sign-in service cannot be reached: " + r.error;
        } else if (!r.ok()) {
            error = "the sign-in service refused (HTTP " + std::to_string(r.status) + ")";
        } else {
            auto j = nlohmann::json::parse(r.body, nullptr, false);
            auto it = j.is_object() ? j.find("serverAuthCode") : j.end();
            if (it != j.end() && it->is_string())
                code = it->get<std::string>();
            else
                error = "the sign-in service gave no auth code";
        }
        // Success means that the reply held a string code. The code is kept only when the
        // configuration asked for it, so a sign-in can succeed with serverAuthCode() empty; a
        // failure clears the code of an earlier sign-in.
        authenticated_ = error.empty();
        code_ = authenticated_ && config_.requestServerAuthCode ? code : std::string();
        if (debugLog_)
            Log::info(authenticated_ ? "GoogleSignIn: signed in" : "GoogleSignIn: " + error);
        // Runs last, because the callback may read serverAuthCode() and must find the new result
        // there.
        if (done) done(authenticated_, error);
    });
}

}  // namespace lapida::services
