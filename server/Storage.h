#pragma once
// The backend's durable state behind one interface, so SQLite (the embedded default) and
// PostgreSQL (several stateless server instances) serve the same calls. Every method is safe to
// call from many threads at once; every write has been made durable when the method returns
// (inside a DeferredDurability scope: once the scope says so). Methods throw StorageError when
// the database fails; they never build SQL from their arguments.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lapida::server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One group commit: the writes of many calls made durable together.
class CommitBatch {
  public:
    void finish(bool committed);
    /// Blocks until finished; answers whether it committed.
    bool wait();
    /// Runs `then(committed)` once finished (at once, on this thread, when it already is).
    void then(std::function<void(bool)> fn);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false, committed_ = false, settled_ = false;
    std::vector<std::function<void(bool)>> waiting_;
};

/// While one lives on a thread, the storage's writes on that thread return once applied (later
/// writes see them) without waiting for their commit, so a request handler can give its thread
/// back and answer once `whenDurable` fires. A read on the thread first waits for the scope's
/// writes to be durable, so a handler always reads what it wrote. Back ends that commit each
/// call themselves never defer.
class DeferredDurability {
  public:
    DeferredDurability();
    ~DeferredDurability();
    DeferredDurability(const DeferredDurability&) = delete;
    DeferredDurability& operator=(const DeferredDurability&) = delete;

    /// Runs `then(ok)` once every write deferred in the scope is durable (ok) or failed to commit
    /// (at once when there is none). Call at most once, at the end of the scope.
    void whenDurable(std::function<void(bool ok)> then);

    /// The scope open on this thread, or null.
    static DeferredDurability* current();
    void defer(std::shared_ptr<CommitBatch> batch);
    /// Blocks until every deferred write is durable; false when one failed to commit.
    bool waitAll();

  private:
    DeferredDurability* outer_;
    std::vector<std::shared_ptr<CommitBatch>> pending_;
};

struct PlayerRecord {
    std::string id;
    std::optional<std::string> displayName;  // absent and empty are different
    std::optional<std::string> googleAccount;
    std::int64_t createdAtMs = 0;
};

/// What a login found or made. `secretHash` is the stored install-secret hash (device logins).
struct LoginClaim {
    bool found = false;  // false: no account and creation was not allowed
    bool created = false;
    std::string playerId;
    std::string secretHash;
};

struct SessionRecord {
    std::string playerId;
    std::int64_t expiresAtMs = 0;
};

struct Statistic {
    std::string name;
    std::int64_t value = 0;
};

struct LeaderboardRow {
    std::string playerId;
    std::optional<std::string> displayName;
    std::int64_t position = 0;  // 0-based
    std::int64_t value = 0;
};

enum class LinkOutcome { Linked, AlreadyLinkedHere, LinkedToOtherPlayer, PlayerHasOtherLink };
enum class NameOutcome { Set, Taken, NoSuchPlayer };
enum class UpdateOutcome { Updated, TooManyKeys };

struct BugReportRecord {
    std::string version, userId, type, message, stackTrace, date;
    std::string replay{};      // the replay file of the run the error was logged in; empty: none
    std::string replayNote{};  // why a report made during a run has no replay
};

/// A stored bug report as the operator reads it back. Its replay stays in the database (the
/// listing would otherwise carry every one): `replayBytes` gives its size, bugReportReplay() it.
struct StoredBugReport {
    std::int64_t receivedAtMs = 0;
    std::optional<std::string> playerId;
    BugReportRecord record;
    std::int64_t id = 0;
    std::size_t replayBytes = 0;  // 0: no replay
};

/// A run record on its way to the statistics: stored pending with its replay, then accepted
/// (applied) or refused by the verifier.
enum class RecordState { Pending, Accepted, Refused };

const char* recordStateName(RecordState s);  // "pending", "accepted", "refused"
RecordState parseRecordState(const std::string& name);

struct RunRecord {
    std::int64_t id = 0;
    std::string playerId;
    int map = 0;  // 1 or 2
    std::int64_t points = 0;
    std::int64_t seconds = 0;
    std::string replay;  // base64, as the game sent it
    RecordState state = RecordState::Pending;
    std::string reason;  // why it was refused
    std::int64_t receivedAtMs = 0;
};

/// A player made in bulk (benchmarks and imports); statistics and user data optional.
struct SeedPlayer {
    std::string id;
    std::optional<std::string> displayName;
    std::optional<std::string> deviceId;
    std::string secretHash;
    std::vector<Statistic> statistics;
    std::map<std::string, std::string> userData;
};

class Storage {
  public:
    virtual ~Storage() = default;

    /// The highest schema migration applied.
    virtual int schemaVersion() = 0;
    /// True when the database answers.
    virtual bool ping() = 0;

    /// Finds the account of a device; when none exists and `create` is set, makes the player
    /// `newPlayerId` bound to the device with `secretHash`. Atomic against concurrent logins.
    virtual LoginClaim claimDevice(const std::string& deviceId, const std::string& secretHash,
                                   const std::string& newPlayerId, bool create,
                                   std::int64_t nowMs) = 0;
    /// The same for a Google account (`subject`).
    virtual LoginClaim claimGoogle(const std::string& subject, const std::string& newPlayerId,
                                   bool create, std::int64_t nowMs) = 0;
    virtual LinkOutcome linkGoogle(const std::string& playerId, const std::string& subject) = 0;
    /// False when the player had no Google link.
    virtual bool unlinkGoogle(const std::string& playerId) = 0;

    virtual std::optional<PlayerRecord> findPlayer(const std::string& playerId) = 0;
    /// `key` is the uniqueness key of the name (see TextRules); two players never share one.
    virtual NameOutcome setDisplayName(const std::string& playerId, const std::string& name,
                                       const std::string& key) = 0;

    virtual void createSession(const std::string& tokenHash, const std::string& playerId,
                               std::int64_t nowMs, std::int64_t expiresAtMs) = 0;
    virtual std::optional<SessionRecord> findSession(const std::string& tokenHash) = 0;
    /// Deletes sessions and used auth codes whose expiry has passed.
    virtual void purgeExpired(std::int64_t nowMs) = 0;

    /// Records `day` (whole UTC days since the epoch) as the player's last login day. True when
    /// it differs from the day stored before, i.e. this is the first login of that day; atomic,
    /// so of concurrent first logins exactly one is told so.
    virtual bool markLoginDay(const std::string& playerId, std::int64_t day) = 0;

    virtual std::map<std::string, std::string> getUserData(const std::string& playerId) = 0;
    /// Sets each key; refused as a whole if the player would hold more than `maxKeys` keys.
    virtual UpdateOutcome updateUserData(const std::string& playerId,
                                         const std::map<std::string, std::string>& data,
                                         std::size_t maxKeys, std::int64_t nowMs) = 0;

    /// In name order.
    virtual std::vector<Statistic> getStatistics(const std::string& playerId) = 0;
    /// Creates each named statistic at 0 where the player has none; answers how many were made.
    virtual int createStatisticsIfAbsent(const std::string& playerId,
                                         const std::vector<std::string>& names,
                                         std::int64_t nowMs) = 0;
    /// Atomically: when `points` beats the stored `pointsName` (or none is stored), stores
    /// points and `time` under `timeName`. Answers whether it stored.
    virtual bool setRecordIfBetter(const std::string& playerId, const std::string& pointsName,
                                   std::int64_t points, const std::string& timeName,
                                   std::int64_t time, std::int64_t nowMs) = 0;

    /// Leaderboard order: value descending, then the earlier value first, then player id.
    virtual std::vector<LeaderboardRow> leaderboardTop(const std::string& statistic,
                                                       std::int64_t start, int count) = 0;
    /// `count` rows around the player (the player included, as near the middle as the board
    /// allows); empty when the player has no value for the statistic.
    virtual std::vector<LeaderboardRow> leaderboardAround(const std::string& statistic,
                                                          const std::string& playerId,
                                                          int count) = 0;

    /// Marks an auth code used. False when it had been used already.
    virtual bool consumeAuthCode(const std::string& codeId, std::int64_t expiresAtMs) = 0;

    virtual void addPlayerEvent(const std::string& playerId, const std::string& name,
                                const std::string& body, std::int64_t nowMs) = 0;
    /// Stores the reports (a repeated report is kept once); answers how many the post held.
    virtual std::size_t storeBugReports(const std::vector<BugReportRecord>& reports,
                                        const std::optional<std::string>& playerId,
                                        std::int64_t nowMs) = 0;
    virtual std::size_t bugReportCount() = 0;
    /// Reports received at or after `sinceMs` (only of `version` when given), oldest first.
    virtual std::vector<StoredBugReport> listBugReports(std::int64_t sinceMs,
                                                        const std::optional<std::string>& version) = 0;
    /// The replay stored with report `id`; nothing when there is no such report or it has none.
    virtual std::optional<std::string> bugReportReplay(std::int64_t id) = 0;
    /// Retention: deletes the reports received before `beforeMs`, then the oldest beyond
    /// `maxRows`. Answers how many were deleted.
    virtual std::size_t purgeBugReports(std::int64_t beforeMs, std::size_t maxRows) = 0;

    /// Stores `r` as pending (its id and state are ignored); answers its id.
    virtual std::int64_t addRunRecord(const RunRecord& r) = 0;
    virtual std::optional<RunRecord> findRunRecord(std::int64_t id) = 0;
    /// Ids of pending records above `afterId`, oldest first, at most `limit`.
    virtual std::vector<std::int64_t> pendingRunRecords(std::int64_t afterId,
                                                        std::size_t limit) = 0;
    /// Moves a pending record to `state` (Accepted or Refused, with `reason`); false when it was
    /// not pending any more (another check settled it first).
    virtual bool settleRunRecord(std::int64_t id, RecordState state, const std::string& reason,
                                 std::int64_t nowMs) = 0;

    /// Inserts players in one transaction (benchmarks, imports).
    virtual void seedPlayers(const std::vector<SeedPlayer>& players, std::int64_t nowMs) = 0;
};

/// Opens "sqlite:PATH" or "postgresql://..." (also "postgres://"), migrating the schema.
/// Throws StorageError for an unknown scheme or a database that cannot be opened.
std::shared_ptr<Storage> openStorage(const std::string& url);

}  // namespace lapida::server
