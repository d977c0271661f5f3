#pragma once
// The backend over HTTP (docs/backend-api.md): JSON bodies, the session ticket of the last login
// on every call. When a session has expired the client logs in again the way it last did (a
// device login again; a Google login with a fresh code from `setAuthCodeSource`) and repeats the
// call once; the caller only sees the final outcome.
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/services/BackendService.h"

namespace lapida::services {

class BackendClient final : public BackendService {
  public:
    /// `baseUrl` like "http://127.0.0.1:8080". `http` defaults to the shared client.
    explicit BackendClient(std::string baseUrl, net::HttpClient* http = nullptr);
    ~BackendClient() override;

    const std::string& baseUrl() const;
    /// The title id of the game at the backend; empty until set.
    const std::string& titleId() const;
    void setTitleId(std::string titleId);
    /// Seconds a call may take before it fails as a network error (default 15; connecting may take
    /// at most the HTTP client's few seconds).
    void setTimeoutSeconds(double seconds);
    /// Asked for a new server auth code when a Google session must be renewed; answers nothing
    /// when none can be had (then the expired call fails).
    using AuthCodeSource = std::function<void(std::function<void(std::optional<std::string>)>)>;
    void setAuthCodeSource(AuthCodeSource source);

    bool loggedIn() const;
    /// The player of the last successful login, or empty.
    const std::string& playerId() const;

    void loginWithDevice(const std::string& deviceId, const std::string& installSecret,
                         bool createAccount, ResultHandler<LoginResult> onResult,
                         ErrorHandler onError) override;
    void loginWithGoogle(const std::string& titleId, const std::string& serverAuthCode,
                         bool createAccount, ResultHandler<LoginResult> onResult,
                         ErrorHandler onError) override;
    void linkGoogle(const std::string& serverAuthCode, ResultHandler<Empty> onResult,
                    ErrorHandler onError) override;
    void unlinkGoogle(ResultHandler<Empty> onResult, ErrorHandler onError) override;
    void getAccountInfo(ResultHandler<AccountInfo> onResult, ErrorHandler onError) override;
    void getUserData(const std::string& playerId, ResultHandler<UserDataResult> onResult,
                     ErrorHandler onError) override;
    void updateUserData(const std::map<std::string, std::string>& data,
                        ResultHandler<Empty> onResult, ErrorHandler onError) override;
    void getStatistics(ResultHandler<StatisticsResult> onResult, ErrorHandler onError) override;
    void updateDisplayName(const std::string& displayName,
                           ResultHandler<DisplayNameResult> onResult,
                           ErrorHandler onError) override;
    void executeFunction(const std::string& functionName, const nlohmann::json& parameter,
                         bool generatePlayStreamEvent, ResultHandler<FunctionResult> onResult,
                         ErrorHandler onError) override;
    void getLeaderboard(const std::string& statisticName, int maxResultsCount, int startPosition,
                        ResultHandler<LeaderboardResult> onResult, ErrorHandler onError) override;
    void getLeaderboardAroundPlayer(const std::string& statisticName, int maxResultsCount,
                                    const std::optional<std::string>& playerId,
                                    ResultHandler<LeaderboardResult> onResult,
                                    ErrorHandler onError) override;

    struct State;

  private:
    std::shared_ptr<State> s_;  // shared with answers in flight, which may outlive the client
};

}  // namespace lapida::services
