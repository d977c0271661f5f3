/*
 * Declares a Storage implementation that keeps its data in the database named by one connection
 * URI. The object owns its connections through unique_ptr, and the ones in idle_ sit beside the
 * mutex of the pool. Times come in as millisecond arguments, so a caller passes its own clock
 * reading. Run records follow a path through several calls: addRunRecord gives an id,
 * pendingRunRecords and findRunRecord bring the record back for checking, and settleRunRecord
 * closes it.
 */
#pragma once
// PostgreSQL back end, for several stateless server instances over one database. Every value is
// a bound parameter; races between instances are settled by unique constraints and row locks,
// and schema migrations run under an advisory lock so instances may start together.
#include <memory>
#include <mutex>
#include <vector>

#include "server/Storage.h"

namespace lapida::server {

// The mutex member makes this class neither copyable nor movable, so share it through a pointer,
// as RecordChecks does with its shared_ptr to Storage.
class PostgresStorage final : public Storage {
  public:
    /// Connects to `url` (a libpq connection URI) and migrates. Throws StorageError.
    explicit PostgresStorage(std::string url);
    // Must be defined where Connection is a complete type: destroying idle_ deletes Connection
    // objects, and this header only declares that struct.
    ~PostgresStorage() override;

    int schemaVersion() override;
    bool ping() override;
    LoginClaim claimDevice(const std::string& deviceId, const std::string& secretHash,
                           const std::string& newPlayerId, bool create,
                           std::int64_t nowMs) override;
    LoginClaim claimGoogle(const std::string& subject, const std::string& newPlayerId, bool create,
                           std::int64_t nowMs) override;
    LinkOutcome linkGoogle(const std::string& playerId, const std::string& subject) override;
    bool unlinkGoogle(const std::string& playerId) override;
    bool markLoginDay(const std::string& playerId, std::int64_t day) override;
    std::optional<PlayerRecord> findPlayer(const std::string& playerId) override;
    NameOutcome setDisplayName(const std::string& playerId, const std::string& name,
                               const std::string& key) override;
    void createSession(const std::string& tokenHash, const std::string& playerId,
                       std::int64_t nowMs, std::int64_t expiresAtMs) override;
    std::optional<SessionRecord> findSession(const std::string& tokenHash) override;
    void purgeExpired(std::int64_t nowMs) override;
    std::map<std::string, std::string> getUserData(const std::string& playerId) override;
    UpdateOutcome updateUserData(const std::string& playerId,
                                 const std::map<std::string, std::string>& data,
                                 std::size_t maxKeys, std::int64_t nowMs) override;
    std::vector<Statistic> getStatistics(const std::string& playerId) override;
    int createStatisticsIfAbsent(const std::string& playerId, const std::vector<std::string>& names,
                                 std::int64_t nowMs) override;
    // Must change nothing when the same values come twice. RecordChecks applies a record before
    // settling it, so a stop between the two steps leads to a second call with the same points and
    // time.
    bool setRecordIfBetter(const std::string& playerId, const std::string& pointsName,
                           std::int64_t points, const std::string& timeName, std::int64_t time,
                           std::int64_t nowMs) override;
    std::vector<LeaderboardRow> leaderboardTop(const std::string& statistic, std::int64_t start,
                                               int count) override;
    std::vector<LeaderboardRow> leaderboardAround(const std::string& statistic,
                                                  const std::string& playerId, int count) override;
    bool consumeAuthCode(const std::string& codeId, std::int64_t expiresAtMs) override;
    void addPlayerEvent(const std::string& playerId, const std::string& name,
                        const std::string& body, std::int64_t nowMs) override;
    std::size_t storeBugReports(const std::vector<BugReportRecord>& reports,
                                const std::optional<std::string>& playerId,
                                std::int64_t nowMs) override;
    std::size_t bugReportCount() override;
    std::vector<StoredBugReport> listBugReports(std::int64_t sinceMs,
                                                const std::optional<std::string>& version) override;
    std::optional<std::string> bugReportReplay(std::int64_t id) override;
    std::size_t purgeBugReports(std::int64_t beforeMs, std::size_t maxRows) override;
    std::int64_t addRunRecord(const RunRecord& r) override;
    std::optional<RunRecord> findRunRecord(std::int64_t id) override;
    // The sweep in RecordChecks passes afterId 0 and a limit on every round, so it starts from the
    // lowest pending ids each time.
    std::vector<std::int64_t> pendingRunRecords(std::int64_t afterId, std::size_t limit) override;
    // RecordChecks logs its verdict only when this answers true, so the result must tell whether
    // this call settled the record.
    bool settleRunRecord(std::int64_t id, RecordState state, const std::string& reason,
                         std::int64_t nowMs) override;
    void seedPlayers(const std::vector<SeedPlayer>& players, std::int64_t nowMs) override;

    struct Connection;

  private:
    class Lease;
    std::unique_ptr<Connection> openConnection();
    void migrate();

    std::string url_;
    std::mutex poolMutex_;
    // Declared after poolMutex_, so it is destroyed first, while the mutex still exists.
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace lapida::server
