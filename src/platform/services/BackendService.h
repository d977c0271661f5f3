#pragma once
// The online game backend as the game sees it: one call per role. Every call takes a result
// handler and an error handler; exactly one of them runs, later (never inside the call), on the
// main thread. A stand-in for tests can implement this interface; BackendClient is the real one.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lapida::services {

struct BackendError {
    std::string message;  // one line for the log
    std::string code;     // the backend's error code, or "network_error"
    int httpStatus = 0;   // 0 when no answer arrived
    bool networkFailure = false;
    std::string report;  // the full report: call, status, code, message, answer
    std::string retryAfter = {};  // the answer's Retry-After header, when it had one

    /// The full report text (what the log's second line carries).
    const std::string& generateErrorReport() const { return report; }
};

template <class T>
using ResultHandler = std::function<void(const T&)>;
using ErrorHandler = std::function<void(const BackendError&)>;

struct Empty {};

struct LoginResult {
    std::string playerId;
    std::string sessionTicket;
    bool newlyCreated = false;
};

struct AccountInfo {
    std::string playerId;
    bool googleLinked = false;
    std::optional<std::string> titleDisplayName;  // absent and empty are different
};

struct UserDataRecord {
    std::string value;
};

struct UserDataResult {
    std::optional<std::map<std::string, UserDataRecord>> data;
};

struct StatisticValue {
    std::string statisticName;
    int value = 0;
};

struct StatisticsResult {
    std::vector<StatisticValue> statistics;
};

struct DisplayNameResult {
    std::string displayName;
};

struct FunctionResult {
    std::string functionName;
    nlohmann::json result;
};

struct LeaderboardEntry {
    std::string displayName;  // empty when the player has none
    std::string playerId;
    int position = 0;  // 0-based
    int statValue = 0;
};

struct LeaderboardResult {
    std::vector<LeaderboardEntry> leaderboard;
};

class BackendService {
  public:
    virtual ~BackendService() = default;

    /// The device's id and install secret; creates the account when `createAccount`.
    virtual void loginWithDevice(const std::string& deviceId, const std::string& installSecret,
                                 bool createAccount, ResultHandler<LoginResult> onResult,
                                 ErrorHandler onError) = 0;
    virtual void loginWithGoogle(const std::string& titleId, const std::string& serverAuthCode,
                                 bool createAccount, ResultHandler<LoginResult> onResult,
                                 ErrorHandler onError) = 0;
    /// Never forces a link over an existing one.
    virtual void linkGoogle(const std::string& serverAuthCode, ResultHandler<Empty> onResult,
                            ErrorHandler onError) = 0;
    virtual void unlinkGoogle(ResultHandler<Empty> onResult, ErrorHandler onError) = 0;

    virtual void getAccountInfo(ResultHandler<AccountInfo> onResult, ErrorHandler onError) = 0;
    /// All keys of the player (only the logged-in player's are readable).
    virtual void getUserData(const std::string& playerId, ResultHandler<UserDataResult> onResult,
                             ErrorHandler onError) = 0;
    /// Sets the keys given; removes none.
    virtual void updateUserData(const std::map<std::string, std::string>& data,
                                ResultHandler<Empty> onResult, ErrorHandler onError) = 0;
    virtual void getStatistics(ResultHandler<StatisticsResult> onResult, ErrorHandler onError) = 0;
    virtual void updateDisplayName(const std::string& displayName,
                                   ResultHandler<DisplayNameResult> onResult,
                                   ErrorHandler onError) = 0;
    virtual void executeFunction(const std::string& functionName, const nlohmann::json& parameter,
                                 bool generatePlayStreamEvent,
                                 ResultHandler<FunctionResult> onResult, ErrorHandler onError) = 0;
    /// At most `maxResultsCount` entries from `startPosition` (0-based).
    virtual void getLeaderboard(const std::string& statisticName, int maxResultsCount,
                                int startPosition, ResultHandler<LeaderboardResult> onResult,
                                ErrorHandler onError) = 0;
    /// Entries around `playerId`, or around the logged-in player when it is absent.
    virtual void getLeaderboardAroundPlayer(const std::string& statisticName, int maxResultsCount,
                                            const std::optional<std::string>& playerId,
                                            ResultHandler<LeaderboardResult> onResult,
                                            ErrorHandler onError) = 0;
};

}  // namespace lapida::services
