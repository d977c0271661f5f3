/*
 * Function calls and leaderboard requests wait in two queues, so a test can inspect their
 * arguments and choose when and how they end. Function calls are settled oldest first through
 * answer; leaderboard requests have no such helper, so a test runs the stored handlers itself. The
 * remaining operations fail before they return and leave nothing queued.
 */
#pragma once
// A backend that answers only when the test says so: each call is kept with its handlers.
#include <deque>
#include <string>

#include "platform/services/BackendService.h"

namespace lapida::testing {

class FakeBackend : public services::BackendService {
public:
    struct Call {
        std::string function;
        nlohmann::json parameter;
        services::ResultHandler<services::FunctionResult> ok;
        services::ErrorHandler fail;
    };
    std::deque<Call> calls;

    // playerId is empty for a plain board and also for an around-player request made without an
    // id, so `around` is what tells the two apart.
    struct BoardCall {
        bool around = false;
        std::string statistic;
        int count = 0;
        std::optional<std::string> playerId;
        services::ResultHandler<services::LeaderboardResult> ok;
        services::ErrorHandler fail;
    };
    std::deque<BoardCall> boards;

    /// Answers the oldest call: success, or an error with `status` (0: no answer at all).
    void answer(bool success, int status = 0, std::string code = "network_error") {
        // Needs a waiting call: front() on an empty deque is undefined. The call leaves the queue
        // before its handler runs, so a handler that calls executeFunction again just adds a new
        // entry at the back.
        Call c = std::move(calls.front());
        calls.pop_front();
        if (success) {
            c.ok({c.function, nlohmann::json::object()});
        } else {
            services::BackendError e;
            e.httpStatus = status;
            // Only status 0 counts as a network failure. The code does not follow the status:
            // answer(false, 500) clears this flag yet still reports "network_error" unless the
            // test passes another code.
            e.networkFailure = status == 0;
            e.code = std::move(code);
            e.message = "refused";
            c.fail(e);
        }
    }

    void executeFunction(const std::string& name, const nlohmann::json& p, bool,
                         services::ResultHandler<services::FunctionResult> ok, services::ErrorHandler fail) override {
        // Returns with neither handler run, so the caller stays in its waiting state until answer.
        // The bool argument is not recorded.
        calls.push_back({name, p, std::move(ok), std::move(fail)});
    }

    // Not used by these tests: every other call fails at once.
    void loginWithDevice(const std::string&, const std::string&, bool, services::ResultHandler<services::LoginResult>,
                         services::ErrorHandler e) override { no(e); }
    void loginWithGoogle(const std::string&, const std::string&, bool, services::ResultHandler<services::LoginResult>,
                         services::ErrorHandler e) override { no(e); }
    void linkGoogle(const std::string&, services::ResultHandler<services::Empty>, services::ErrorHandler e) override { no(e); }
    void unlinkGoogle(services::ResultHandler<services::Empty>, services::ErrorHandler e) override { no(e); }
    void getAccountInfo(services::ResultHandler<services::AccountInfo>, services::ErrorHandler e) override { no(e); }
    void getUserData(const std::string&, services::ResultHandler<services::UserDataResult>, services::ErrorHandler e) override {
        no(e);
    }
    void updateUserData(const std::map<std::string, std::string>&, services::ResultHandler<services::Empty>,
                        services::ErrorHandler e) override { no(e); }
    void getStatistics(services::ResultHandler<services::StatisticsResult>, services::ErrorHandler e) override { no(e); }
    void updateDisplayName(const std::string&, services::ResultHandler<services::DisplayNameResult>,
                           services::ErrorHandler e) override { no(e); }
    void getLeaderboard(const std::string& stat, int count, int, services::ResultHandler<services::LeaderboardResult> ok,
                        services::ErrorHandler e) override {
        // The third argument, an unnamed int, is dropped, so a test cannot check it here.
        boards.push_back({false, stat, count, std::nullopt, std::move(ok), std::move(e)});
    }
    void getLeaderboardAroundPlayer(const std::string& stat, int count, const std::optional<std::string>& id,
                                    services::ResultHandler<services::LeaderboardResult> ok, services::ErrorHandler e) override {
        boards.push_back({true, stat, count, id, std::move(ok), std::move(e)});
    }

private:
    static void no(const services::ErrorHandler& e) {
        // Runs inside the caller's own call, so callers see the failure before the operation
        // returns. An empty handler is skipped, since calling an empty std::function would throw.
        if (e) e(services::BackendError{"not in this fake", "fake", 0, true, ""});
    }
};

}  // namespace lapida::testing
