/*
 * Wraps a Storage so that calls made through it are timed and reported to Metrics, while arguments
 * and results pass through unchanged. Each override hands its inner call, as a lambda, to the
 * timed() template together with a fixed operation name; timed() runs it, records the duration and
 * whether it failed, and returns the result or rethrows. The two bug report methods that store and
 * purge also add to separate counters once their call has succeeded. The wrapper keeps no state
 * beyond its two shared pointers, so concurrent calls meet only in the wrapped storage and the
 * metrics object.
 */
#include "server/MeteredStorage.h"

#include <chrono>

namespace lapida::server {
namespace {

class MeteredStorage final : public Storage {
  public:
    // Both pointers are used without a check on every call, so neither may be null.
    MeteredStorage(std::shared_ptr<Storage> inner, std::shared_ptr<Metrics> metrics)
        : s_(std::move(inner)), m_(std::move(metrics)) {}

    int schemaVersion() override { return timed("schema_version", [&] { return s_->schemaVersion(); }); }
    // A false answer is still a completed call and is recorded as not failed; only a thrown
    // StorageError sets the failure flag.
    bool ping() override { return timed("ping", [&] { return s_->ping(); }); }
    LoginClaim claimDevice(const std::string& deviceId, const std::string& secretHash, const std::string& newPlayerId,
                           bool create, std::int64_t nowMs) override {
        // The lambda captures by reference, which is sound because timed() runs it before
        // returning. Only the operation name reaches the metrics, not the device id or the hash.
        return timed("claim_device", [&] { return s_->claimDevice(deviceId, secretHash, newPlayerId, create, nowMs); });
    }
    LoginClaim claimGoogle(const std::string& subject, const std::string& newPlayerId, bool create,
                           std::int64_t nowMs) override {
        return timed("claim_google", [&] { return s_->claimGoogle(subject, newPlayerId, create, nowMs); });
    }
    LinkOutcome linkGoogle(const std::string& playerId, const std::string& subject) override {
        return timed("link_google", [&] { return s_->linkGoogle(playerId, subject); });
    }
    bool unlinkGoogle(const std::string& playerId) override {
        return timed("unlink_google", [&] { return s_->unlinkGoogle(playerId); });
    }
    std::optional<PlayerRecord> findPlayer(const std::string& playerId) override {
        return timed("find_player", [&] { return s_->findPlayer(playerId); });
    }
    NameOutcome setDisplayName(const std::string& playerId, const std::string& name, const std::string& key) override {
        return timed("set_display_name", [&] { return s_->setDisplayName(playerId, name, key); });
    }
    void createSession(const std::string& tokenHash, const std::string& playerId, std::int64_t nowMs,
                       std::int64_t expiresAtMs) override {
        // The lambda returns nothing, so timed() takes its void branch. Adding a return here would
        // make it record a value that is then dropped.
        timed("create_session", [&] { s_->createSession(tokenHash, playerId, nowMs, expiresAtMs); });
    }
    std::optional<SessionRecord> findSession(const std::string& tokenHash) override {
        return timed("find_session", [&] { return s_->findSession(tokenHash); });
    }
    void purgeExpired(std::int64_t nowMs) override { timed("purge_expired", [&] { s_->purgeExpired(nowMs); }); }
    bool markLoginDay(const std::string& playerId, std::int64_t day) override {
        return timed("mark_login_day", [&] { return s_->markLoginDay(playerId, day); });
    }
    std::map<std::string, std::string> getUserData(const std::string& playerId) override {
        return timed("get_user_data", [&] { return s_->getUserData(playerId); });
    }
    UpdateOutcome updateUserData(const std::string& playerId, const std::map<std::string, std::string>& data,
                                 std::size_t maxKeys, std::int64_t nowMs) override {
        return timed("update_user_data", [&] { return s_->updateUserData(playerId, data, maxKeys, nowMs); });
    }
    std::vector<Statistic> getStatistics(const std::string& playerId) override {
        return timed("get_statistics", [&] { return s_->getStatistics(playerId); });
    }
    int createStatisticsIfAbsent(const std::string& playerId, const std::vector<std::string>& names,
                                 std::int64_t nowMs) override {
        return timed("create_statistics", [&] { return s_->createStatisticsIfAbsent(playerId, names, nowMs); });
    }
    bool setRecordIfBetter(const std::string& playerId, const std::string& pointsName, std::int64_t points,
                           const std::string& timeName, std::int64_t time, std::int64_t nowMs) override {
        // The operation name is a label of its own, shorter than the method name. Changing it
        // changes the name under which these calls are reported.
        return timed("set_record",
                     [&] { return s_->setRecordIfBetter(playerId, pointsName, points, timeName, time, nowMs); });
    }
    std::vector<LeaderboardRow> leaderboardTop(const std::string& statistic, std::int64_t start, int count) override {
        return timed("leaderboard_top", [&] { return s_->leaderboardTop(statistic, start, count); });
    }
    std::vector<LeaderboardRow> leaderboardAround(const std::string& statistic, const std::string& playerId,
                                                  int count) override {
        return timed("leaderboard_around", [&] { return s_->leaderboardAround(statistic, playerId, count); });
    }
    bool consumeAuthCode(const std::string& codeId, std::int64_t expiresAtMs) override {
        return timed("consume_auth_code", [&] { return s_->consumeAuthCode(codeId, expiresAtMs); });
    }
    void addPlayerEvent(const std::string& playerId, const std::string& name, const std::string& body,
                        std::int64_t nowMs) override {
        timed("add_player_event", [&] { s_->addPlayerEvent(playerId, name, body, nowMs); });
    }
    std::size_t storeBugReports(const std::vector<BugReportRecord>& reports,
                                const std::optional<std::string>& playerId, std::int64_t nowMs) override {
        std::size_t n = timed("store_bug_reports", [&] { return s_->storeBugReports(reports, playerId, nowMs); });
        // Counts the reports handed in, not the number the storage answered: for a batch of 5
        // where n is 3, the counter gets 5 and the caller gets 3. When the call throws, this line
        // is not reached and nothing is counted.
        m_->bugReportsReceived(reports.size());
        return n;
    }
    std::size_t bugReportCount() override { return timed("bug_report_count", [&] { return s_->bugReportCount(); }); }
    std::vector<StoredBugReport> listBugReports(std::int64_t sinceMs, const std::optional<std::string>& version) override {
        return timed("list_bug_reports", [&] { return s_->listBugReports(sinceMs, version); });
    }
    std::optional<std::string> bugReportReplay(std::int64_t id) override {
        return timed("bug_report_replay", [&] { return s_->bugReportReplay(id); });
    }
    std::size_t purgeBugReports(std::int64_t beforeMs, std::size_t maxRows) override {
        std::size_t n = timed("purge_bug_reports", [&] { return s_->purgeBugReports(beforeMs, maxRows); });
        // Here the counter takes the storage's own answer, not maxRows: a purge limited to 500
        // rows that answers 20 adds 20. A purge that throws adds nothing.
        m_->bugReportsPurged(n);
        return n;
    }
    std::int64_t addRunRecord(const RunRecord& r) override {
        return timed("add_run_record", [&] { return s_->addRunRecord(r); });
    }
    std::optional<RunRecord> findRunRecord(std::int64_t id) override {
        return timed("find_run_record", [&] { return s_->findRunRecord(id); });
    }
    std::vector<std::int64_t> pendingRunRecords(std::int64_t afterId, std::size_t limit) override {
        return timed("pending_run_records", [&] { return s_->pendingRunRecords(afterId, limit); });
    }
    bool settleRunRecord(std::int64_t id, RecordState state, const std::string& reason,
                         std::int64_t nowMs) override {
        return timed("settle_run_record",
                     [&] { return s_->settleRunRecord(id, state, reason, nowMs); });
    }
    void seedPlayers(const std::vector<SeedPlayer>& players, std::int64_t nowMs) override {
        // The whole batch is one timed call, so its duration grows with the number of players.
        timed("seed_players", [&] { s_->seedPlayers(players, nowMs); });
    }

  private:
    // Runs f exactly once and gives back what it returned. The return type is deduced from f, so
    // one template serves both void calls and calls with a value.
    template <class F>
    auto timed(const char* op, F&& f) -> decltype(f()) {
        // The steady clock never goes backwards, so a change of the system time cannot produce a
        // negative or inflated duration.
        auto start = std::chrono::steady_clock::now();
        // Measures up to the moment it is called, so it has to be called after f() has finished.
        auto took = [&] {
            return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        };
        try {
            // Must be decided at compile time: for a void f the other branch, which stores the
            // result in a variable, would not compile.
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                m_->storageCall(op, took(), false);
            } else {
                auto r = f();
                m_->storageCall(op, took(), false);
                return r;
            }
        } catch (const StorageError&) {
            // A failed call is recorded with the time it took to fail. Exceptions of other types
            // pass through without a record.
            m_->storageCall(op, took(), true);
            // Rethrows the original object, so callers can still catch a type derived from
            // StorageError.
            throw;
        }
    }

    std::shared_ptr<Storage> s_;
    std::shared_ptr<Metrics> m_;
};

}  // namespace

// The class is local to this source file, so other code obtains one only through this function.
// Calls made through another copy of the inner pointer bypass the metrics, and wrapping an already
// wrapped storage would record each call twice.
std::shared_ptr<Storage> meteredStorage(std::shared_ptr<Storage> inner, std::shared_ptr<Metrics> metrics) {
    return std::make_shared<MeteredStorage>(std::move(inner), std::move(metrics));
}

}  // namespace lapida::server
