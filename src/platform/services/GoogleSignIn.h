#pragma once
// Stand-in for the platform's Google sign-in service. It signs a local account name in through
// the backend's development sign-in call and keeps the server auth code it gets back (signed,
// short-lived, single use), which the game hands to the Google login or the link call.
//
//   GoogleSignIn::initializeInstance(GoogleSignInConfiguration::Builder()
//                                        .addOauthScope("profile").requestServerAuthCode(false).build());
//   GoogleSignIn::setDebugLogEnabled(true);
//   GoogleSignIn::activate();
//   GoogleSignIn::instance().authenticate([](bool ok, const std::string& error) { ... });
#include <functional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace lapida::services {

struct GoogleSignInConfiguration {
    std::vector<std::string> scopes;
    bool requestServerAuthCode = false;
    bool forceRefresh = false;

    class Builder;
};

class GoogleSignInConfiguration::Builder {
  public:
    Builder& addOauthScope(std::string scope) {
        c_.scopes.push_back(std::move(scope));
        return *this;
    }
    Builder& requestServerAuthCode(bool forceRefresh) {
        c_.requestServerAuthCode = true;
        c_.forceRefresh = forceRefresh;
        return *this;
    }
    GoogleSignInConfiguration build() const { return c_; }

  private:
    GoogleSignInConfiguration c_;
};

class GoogleSignIn {
  public:
    /// Main thread only, like everything here.
    static void initializeInstance(GoogleSignInConfiguration configuration);
    static void setDebugLogEnabled(bool on);
    /// Makes the service the platform's account service; authenticate() works only after it.
    static void activate();
    static GoogleSignIn& instance();

    /// Where the development sign-in lives (the backend's base URL) and which local account it
    /// signs in. Set by the online services at start-up.
    void setBackendUrl(std::string baseUrl);
    void setAccountName(std::string account);
    const std::string& accountName() const { return account_; }

    /// Signs the local account in; `done(success, error text)` runs later on the main thread.
    /// Each success fetches a fresh server auth code.
    void authenticate(std::function<void(bool, const std::string&)> done);
    bool authenticated() const { return authenticated_; }
    /// The code of the last sign-in; empty when none, or when the configuration did not ask for
    /// one.
    const std::string& serverAuthCode() const { return code_; }

    /// Back to the state before initializeInstance (tests).
    static void reset();

  private:
    GoogleSignInConfiguration config_;
    bool initialized_ = false;
    bool active_ = false;
    bool debugLog_ = false;
    bool authenticated_ = false;
    std::string baseUrl_;
    std::string account_;
    std::string code_;
};

}  // namespace lapida::services
