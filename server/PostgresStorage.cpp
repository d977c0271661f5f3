/*
 * Keeps players, sessions, statistics, bug reports and run records in PostgreSQL through libpq. A
 * method borrows a connection with a Lease, runs its statements through Connection::exec, and
 * gives the connection back when the Lease goes out of scope. Where several statements must stand
 * or fall together, a Tx is declared after the Lease, so that it is destroyed first and rolls back
 * before the connection returns to the pool. The constructor migrates the schema, and the other
 * methods rely on its tables and constraints. Database failures surface as StorageError, apart
 * from unique violations that a caller asks to receive as a result.
 */
#include "server/PostgresStorage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/net/Base64.h"
#include "server/Crypto.h"

namespace lapida::server {

namespace {

// Each migration moves the schema one version up; never edit one that has shipped. Ids and keys
// sort bytewise (COLLATE "C") so leaderboard ties break as they do on SQLite.
const std::vector<std::string>& migrations() {
    // An entry's place is its version: list[0] brings an empty database to version 1. New entries
    // therefore go at the end, and inserting or removing one would shift the versions that
    // existing databases have recorded.
    static const std::vector<std::string> list = {
        R"sql(
CREATE TABLE players (
  id TEXT COLLATE "C" PRIMARY KEY,
  display_name TEXT,
  name_key TEXT UNIQUE,
  google_account TEXT UNIQUE,
  created_at BIGINT NOT NULL
);
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX devices_player ON devices(player_id);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_expiry ON sessions(expires_at);
CREATE INDEX sessions_player ON sessions(player_id);
CREATE TABLE user_data (
  player_id TEXT COLLATE "C" NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  key TEXT COLLATE "C" NOT NULL,
  value TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, key)
);
CREATE TABLE statistics (
  player_id TEXT COLLATE "C" NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name TEXT COLLATE "C" NOT NULL,
  value BIGINT NOT NULL,
  set_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, name)
);
CREATE INDEX statistics_board ON statistics(name, value DESC, set_at, player_id);
CREATE TABLE used_auth_codes (
  code_id TEXT PRIMARY KEY,
  expires_at BIGINT NOT NULL
);
CREATE INDEX used_auth_codes_expiry ON used_auth_codes(expires_at);
CREATE TABLE player_events (
  id BIGSERIAL PRIMARY KEY,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX player_events_player ON player_events(player_id);
CREATE TABLE bug_reports (
  id BIGSERIAL PRIMARY KEY,
  digest TEXT NOT NULL UNIQUE,
  received_at BIGINT NOT NULL,
  player_id TEXT,
  version TEXT NOT NULL,
  user_id TEXT NOT NULL,
  type TEXT NOT NULL,
  message TEXT NOT NULL,
  stack_trace TEXT NOT NULL,
  date TEXT NOT NULL
);
)sql",
        // 2: the UTC day of each player's last login (renews the daily reward).
        R"sql(
ALTER TABLE players ADD COLUMN last_login_day BIGINT;
)sql",
        // 3: a counting tree over each board (as on SQLite): a player's rank costs a fixed number
        // of index reads however many players there are. Levels 0-10 split the 44 bits of set_at
        // under one value, levels 11-18 the 32 bits of the value, four bits a level. One row
        // trigger applies a change as one upsert in (lvl, a, b) order, so concurrent writers
        // take the shared upper nodes in the same order and never deadlock on them.
        R"sql(
CREATE TABLE rank_tree (
  name TEXT COLLATE "C" NOT NULL,
  lvl INTEGER NOT NULL,
  a BIGINT NOT NULL,
  b BIGINT NOT NULL,
  n BIGINT NOT NULL,
  PRIMARY KEY (name, lvl, a, b)
);
INSERT INTO rank_tree (name, lvl, a, b, n)
  SELECT s.name, l,
         CASE WHEN l <= 10 THEN s.value ELSE s.value >> (4 * (l - 11)) END,
         CASE WHEN l <= 10 THEN s.set_at >> (4 * l) ELSE 0 END, COUNT(*)
  FROM statistics s CROSS JOIN generate_series(0, 18) AS l GROUP BY 1, 2, 3, 4;
CREATE FUNCTION rank_tree_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  has_old boolean := TG_OP <> 'INSERT';
  has_new boolean := TG_OP <> 'DELETE';
  o_name text; o_value bigint; o_set bigint;
  n_name text; n_value bigint; n_set bigint;
BEGIN
  IF has_old THEN o_name := OLD.name; o_value := OLD.value; o_set := OLD.set_at; END IF;
  IF has_new THEN n_name := NEW.name; n_value := NEW.value; n_set := NEW.set_at; END IF;
  IF has_old AND has_new AND o_name = n_name AND o_value = n_value AND o_set = n_set THEN
    RETURN NULL;
  END IF;
  INSERT INTO rank_tree AS t (name, lvl, a, b, n)
    SELECT x.name, x.lvl, x.a, x.b, SUM(x.d) FROM (
      SELECT o_name AS name, l AS lvl,
             CASE WHEN l <= 10 THEN o_value ELSE o_value >> (4 * (l - 11)) END AS a,
             CASE WHEN l <= 10 THEN o_set >> (4 * l) ELSE 0 END AS b, -1 AS d
        FROM generate_series(0, 18) AS l WHERE has_old
      UNION ALL
      SELECT n_name, l,
             CASE WHEN l <= 10 THEN n_value ELSE n_value >> (4 * (l - 11)) END,
             CASE WHEN l <= 10 THEN n_set >> (4 * l) ELSE 0 END, 1
        FROM generate_series(0, 18) AS l WHERE has_new) x
    GROUP BY 1, 2, 3, 4 HAVING SUM(x.d) <> 0
    ORDER BY 1, 2 DESC, 3, 4
    ON CONFLICT (name, lvl, a, b) DO UPDATE SET n = t.n + EXCLUDED.n;
  RETURN NULL;
END $$;
CREATE TRIGGER rank_tree_change AFTER INSERT OR UPDATE OR DELETE ON statistics
  FOR EACH ROW EXECUTE FUNCTION rank_tree_change();
)sql",
        // 4: a bug report may carry the replay of the run its error was logged in (the replay
        // file's bytes), or a note saying why the run's replay is not there.
        R"sql(
ALTER TABLE bug_reports ADD COLUMN replay BYTEA, ADD COLUMN replay_note TEXT NOT NULL DEFAULT '';
)sql",
        // 5: run records waiting for their replay to be checked, and what the check decided.
        R"sql(
CREATE TABLE run_records (
  id BIGSERIAL PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  map INTEGER NOT NULL,
  points BIGINT NOT NULL,
  seconds BIGINT NOT NULL,
  replay TEXT NOT NULL,
  state TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  received_at BIGINT NOT NULL,
  settled_at BIGINT
);
CREATE INDEX run_records_pending ON run_records(id) WHERE state = 'pending';
CREATE INDEX run_records_player ON run_records(player_id);
)sql",
    };
    return list;
}

constexpr long long kMigrationLock = 7342001;  // advisory lock id: one migrating instance at a time

using Param = std::optional<std::string>;

// Parameters travel as text, so numbers are sent as decimal digits and the server converts them to
// the column's type. A Param without a value becomes SQL NULL.
Param num(std::int64_t v) {
    return std::to_string(v);
}

// One statement's result; owns the PGresult.
class Result {
  public:
    explicit Result(PGresult* r = nullptr, bool unique = false) : r_(r), uniqueViolation_(unique) {}
    ~Result() {
        if (r_) PQclear(r_);
    }
    // The source is left with a null pointer, so exactly one Result frees the PGresult. Declaring
    // the copy assignment as deleted leaves no move assignment either: a Result can be initialised
    // from another but not overwritten.
    Result(Result&& o) noexcept
        : r_(std::exchange(o.r_, nullptr)), uniqueViolation_(o.uniqueViolation_) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // Zero also for a Result that holds no PGresult, as after a unique violation. The cell readers
    // below hand r_ and the indexes straight to libpq, so callers check rows() first unless the
    // query is sure to give a row, as COUNT(*) does.
    int rows() const { return r_ ? PQntuples(r_) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    // A NULL cell reads as an empty string here; optText() is the one that keeps the two apart.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    std::optional<std::string> optText(int row, int col) const {
        if (isNull(row, col)) return std::nullopt;
        return text(row, col);
    }
    // The cell must hold a whole number. NULL would reach stoll as an empty string and make it
    // throw, which is why nullable results such as MAX, SUM or the replay's length are wrapped in
    // COALESCE in the queries.
    std::int64_t i64(int row, int col) const { return std::stoll(text(row, col)); }
    std::int64_t affected() const {
        // libpq gives the count as text, and an empty string for commands that have none, such as
        // BEGIN; those answer 0.
        const char* n = r_ ? PQcmdTuples(r_) : "";
        return *n ? std::stoll(n) : 0;
    }
    bool uniqueViolation() const { return uniqueViolation_; }

  private:
    PGresult* r_;
    bool uniqueViolation_;
};

}  // namespace

struct PostgresStorage::Connection {
    PGconn* conn = nullptr;
    ~Connection() {
        // A PGconn needs PQfinish even when connecting failed, and this also covers the throw in
        // openConnection().
        if (conn) PQfinish(conn);
    }

    /// Runs `sql` with bound text parameters. A unique violation is answered (not thrown) when
    /// `allowUnique`; every other failure throws.
    Result exec(const char* sql, std::initializer_list<Param> params = {},
                bool allowUnique = false) {
        std::vector<const char*> values;
        values.reserve(params.size());
        // The pointers borrow from the strings in params, which live until the call is over. A
        // null pointer is how libpq is told to bind NULL.
        for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
        // The null arrays leave parameter types to the server and mark the values as text; the
        // last 0 asks for text results, which Result's readers parse. PQexecParams accepts a
        // single statement per call, so multi-statement scripts go through PQexec in migrate().
        PGresult* r = PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
        // The returned pointer lies inside r, so the comparison has to come before PQclear.
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // 23505 is PostgreSQL's code for a unique violation. The callers that allow it run outside
        // a Tx: inside one, the failed statement would leave the transaction aborted and later
        // statements would be refused.
        if (allowUnique && state && std::strcmp(state, "23505") == 0) {
            PQclear(r);
            return Result(nullptr, true);
        }
        // The text is copied before r is cleared. Without a result object the reason can only be
        // had from the connection.
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
        if (r) PQclear(r);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        throw StorageError("postgresql: " + msg);
    }
};

namespace {

using Connection = PostgresStorage::Connection;

// Rolls back on leaving the scope unless commit() or rollback() has finished it, so an early
// return or an exception in a method undoes its writes. The begin statement can be replaced to
// choose another isolation level.
class Tx {
  public:
    Tx(Connection& c, const char* begin = "BEGIN") : c_(c) { c_.exec(begin); }
    ~Tx() {
        // Sent with PQexec because exec() throws, and this destructor may already be running on
        // account of an exception. A failure is ignored here; ~Lease then looks at the
        // connection's state and drops it if it is broken or still in a transaction.
        if (!done_) PQclear(PQexec(c_.conn, "ROLLBACK"));
    }
    void commit() {
        c_.exec("COMMIT");
        // Set after COMMIT has succeeded, so a commit that throws is still followed by the
        // ROLLBACK in the destructor.
        done_ = true;
    }
    void rollback() {
        c_.exec("ROLLBACK");
        done_ = true;
    }

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace

// Borrows one connection for the length of a scope, so two threads do not share a PGconn. The idle
// list has no limit of its own and grows with the number of leases held at the same time.
class PostgresStorage::Lease {
  public:
    explicit Lease(PostgresStorage& s) : s_(s) {
        {
            // The lock covers the list alone. Connecting can take long and happens after it is
            // released, so other threads can go on taking and returning connections meanwhile.
            std::lock_guard lock(s_.poolMutex_);
            if (!s_.idle_.empty()) {
                c_ = std::move(s_.idle_.back());
                s_.idle_.pop_back();
            }
        }
        // PQstatus reports what libpq last knew and does not ask the server. Assigning the new
        // connection closes the broken one it replaces.
        if (!c_ || PQstatus(c_->conn) != CONNECTION_OK) c_ = s_.openConnection();
    }
    ~Lease() {
        // A broken connection, or one left inside a transaction, is not reused.
        if (PQstatus(c_->conn) != CONNECTION_OK || PQtransactionStatus(c_->conn) != PQTRANS_IDLE)
            return;
        std::lock_guard lock(s_.poolMutex_);
        s_.idle_.push_back(std::move(c_));
    }
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

  private:
    PostgresStorage& s_;
    std::unique_ptr<Connection> c_;
};

PostgresStorage::PostgresStorage(std::string url) : url_(std::move(url)) {
    // An unreachable database, a newer schema or a failed migration throws from here, so no
    // storage object comes into being on a schema it cannot use.
    migrate();
}

// Defined in this place because Connection is a complete type here, as the owning pointers in
// idle_ need when they are destroyed.
PostgresStorage::~PostgresStorage() = default;

std::unique_ptr<PostgresStorage::Connection> PostgresStorage::openConnection() {
    auto c = std::make_unique<Connection>();
    c->conn = PQconnectdb(url_.c_str());
    // PQconnectdb waits for the outcome and returns an object even when it fails, so the status
    // must be tested as well; a null pointer means it could not allocate one.
    if (!c->conn || PQstatus(c->conn) != CONNECTION_OK) {
        // The message names the host, never the password the URL may carry.
        std::string msg = c->conn ? PQerrorMessage(c->conn) : "out of memory";
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        throw StorageError("postgresql: cannot connect: " + msg);
    }
    // Silences notices such as the one CREATE TABLE IF NOT EXISTS raises on each later start,
    // which libpq would otherwise print to stderr.
    PQclear(PQexec(c->conn, "SET client_min_messages TO warning"));
    return c;
}

void PostgresStorage::migrate() {
    Lease c(*this);
    Tx tx(*c);
    // Held until the transaction ends, so no unlock step is needed. The version must be read after
    // this line: an instance that waited here then sees the versions the first one committed and
    // skips them instead of creating the same tables twice.
    c->exec("SELECT pg_advisory_xact_lock($1)", {num(kMigrationLock)});
    c->exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at "
        "BIGINT NOT NULL)");
    std::int64_t current =
        c->exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").i64(0, 0);
    const auto& list = migrations();
    if (current > static_cast<std::int64_t>(list.size())) {
        throw StorageError("postgresql: the database schema (version " + std::to_string(current) +
                           ") is newer than this server knows");
    }
    // With version 3 recorded and five entries, this runs list[3] and list[4] and records versions
    // 4 and 5. PostgreSQL's schema changes are transactional, so a failure in the second also
    // takes back the first and the database stays at 3.
    for (std::size_t v = static_cast<std::size_t>(current) + 1; v <= list.size(); ++v) {
        PGresult* r = PQexec(c->conn, list[v - 1].c_str());  // several statements, no parameters
        bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        // The message is copied before PQclear frees the result it belongs to.
        std::string msg = ok ? "" : (r ? PQresultErrorMessage(r) : PQerrorMessage(c->conn));
        PQclear(r);
        if (!ok)
            throw StorageError("postgresql: migration " + std::to_string(v) + " failed: " + msg);
        c->exec(
            "INSERT INTO schema_migrations (version, applied_at) VALUES ($1, extract(epoch FROM "
            "now())::bigint)",
            {num(static_cast<std::int64_t>(v))});
    }
    tx.commit();
}

int PostgresStorage::schemaVersion() {
    Lease c(*this);
    return static_cast<int>(
        c->exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").i64(0, 0));
}

bool PostgresStorage::ping() {
    try {
        // Taking the lease lies inside the try, so a failed connection attempt also answers false.
        Lease c(*this);
        return c->exec("SELECT 1").rows() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

// Looks the device up and, if create is set, makes a player and a device together when there is
// none. For a known device the stored hash is handed back without being compared with secretHash;
// that comparison is left to the caller.
LoginClaim PostgresStorage::claimDevice(const std::string& deviceId, const std::string& secretHash,
                                        const std::string& newPlayerId, bool create,
                                        std::int64_t nowMs) {
    Lease c(*this);
    auto find = [&](LoginClaim& r) {
        Result q =
            c->exec("SELECT player_id, secret_hash FROM devices WHERE device_id = $1", {deviceId});
        if (q.rows() == 0) return false;
        r.found = true;
        r.playerId = q.text(0, 0);
        r.secretHash = q.text(0, 1);
        return true;
    };
    LoginClaim r;
    if (find(r) || !create) return r;
    // The player goes in first because devices.player_id refers to it. The transaction ties the
    // two rows together: if the device turns out to be taken, the rollback also removes the new
    // player, who would otherwise be left without a device.
    Tx tx(*c);
    c->exec("INSERT INTO players (id, created_at) VALUES ($1, $2)", {newPlayerId, num(nowMs)});
    Result ins = c->exec(
        "INSERT INTO devices (device_id, player_id, secret_hash, created_at) VALUES ($1, $2, $3, "
        "$4) "
        "ON CONFLICT (device_id) DO NOTHING",
        {deviceId, newPlayerId, secretHash, num(nowMs)});
    // ON CONFLICT waits for a competing insert of the same device to be decided. If that one
    // commits, no row is added here and the second find() returns the winner's player, so both
    // logins end at the same one.
    if (ins.affected() == 0) {
        tx.rollback();  // another instance made it a moment ago
        find(r);
        return r;
    }
    tx.commit();
    return {true, true, newPlayerId, secretHash};
}

LoginClaim PostgresStorage::claimGoogle(const std::string& subject, const std::string& newPlayerId,
                                        bool create, std::int64_t nowMs) {
    Lease c(*this);
    auto find = [&](LoginClaim& r) {
        Result q = c->exec("SELECT id FROM players WHERE google_account = $1", {subject});
        if (q.rows() == 0) return false;
        r.found = true;
        r.playerId = q.text(0, 0);
        return true;
    };
    LoginClaim r;
    if (find(r) || !create) return r;
    // The account is a column of the player's own row, so this single statement is atomic and
    // needs no Tx. When another login with the same subject wins, nothing is inserted and the
    // lookup is repeated to return that player.
    Result ins = c->exec(
        "INSERT INTO players (id, google_account, created_at) VALUES ($1, $2, $3) "
        "ON CONFLICT (google_account) DO NOTHING",
        {newPlayerId, subject, num(nowMs)});
    if (ins.affected() == 0) {
        find(r);
        return r;
    }
    return {true, true, newPlayerId, ""};
}

LinkOutcome PostgresStorage::linkGoogle(const std::string& playerId, const std::string& subject) {
    Lease c(*this);
    // This first look lets a repeated link be told apart from a subject that belongs to someone
    // else; the update below could not tell them apart.
    Result owner = c->exec("SELECT id FROM players WHERE google_account = $1", {subject});
    if (owner.rows() > 0) {
        return owner.text(0, 0) == playerId ? LinkOutcome::AlreadyLinkedHere
                                            : LinkOutcome::LinkedToOtherPlayer;
    }
    // The IS NULL condition keeps an existing link from being overwritten. The unique violation is
    // allowed because another player may take the subject between the query above and this
    // statement, and then the constraint decides.
    Result up =
        c->exec("UPDATE players SET google_account = $1 WHERE id = $2 AND google_account IS NULL",
                {subject, playerId}, true);
    if (up.uniqueViolation()) return LinkOutcome::LinkedToOtherPlayer;
    return up.affected() > 0 ? LinkOutcome::Linked : LinkOutcome::PlayerHasOtherLink;
}

bool PostgresStorage::unlinkGoogle(const std::string& playerId) {
    Lease c(*this);
    return c->exec(
                "UPDATE players SET google_account = NULL WHERE id = $1 AND google_account IS NOT "
                "NULL",
                {playerId})
               .affected() > 0;
}

bool PostgresStorage::markLoginDay(const std::string& playerId, std::int64_t day) {
    Lease c(*this);
    // IS DISTINCT FROM treats NULL as an ordinary value, so a player's first login matches; with
    // <> it would not. From NULL, day 20000 answers true, a second call with 20000 false, and
    // 20001 true again. Of two logins at once, the later waits for the row, tests the condition
    // anew and gets false, so the day is marked once.
    return c->exec(
                "UPDATE players SET last_login_day = $2 WHERE id = $1 AND last_login_day IS "
                "DISTINCT FROM $2",
                {playerId, num(day)})
               .affected() > 0;
}

std::optional<PlayerRecord> PostgresStorage::findPlayer(const std::string& playerId) {
    Lease c(*this);
    Result q =
        c->exec("SELECT id, display_name, google_account, created_at FROM players WHERE id = $1",
                {playerId});
    if (q.rows() == 0) return std::nullopt;
    // Name and account are nullable and keep their absence through optText(); a player who has
    // neither is still a full record.
    return PlayerRecord{q.text(0, 0), q.optText(0, 1), q.optText(0, 2), q.i64(0, 3)};
}

// Uniqueness rests on key, which goes into the UNIQUE column name_key, while name is stored as
// given. Two spellings that the caller maps to the same key collide, and a player may change the
// spelling of their own name under an unchanged key.
NameOutcome PostgresStorage::setDisplayName(const std::string& playerId, const std::string& name,
                                            const std::string& key) {
    Lease c(*this);
    Result up = c->exec("UPDATE players SET display_name = $1, name_key = $2 WHERE id = $3",
                        {name, key, playerId}, true);
    if (up.uniqueViolation()) return NameOutcome::Taken;
    return up.affected() > 0 ? NameOutcome::Set : NameOutcome::NoSuchPlayer;
}

void PostgresStorage::createSession(const std::string& tokenHash, const std::string& playerId,
                                    std::int64_t nowMs, std::int64_t expiresAtMs) {
    Lease c(*this);
    c->exec(
        "INSERT INTO sessions (token_hash, player_id, created_at, expires_at) VALUES ($1, $2, $3, "
        "$4)",
        {tokenHash, playerId, num(nowMs), num(expiresAtMs)});
}

std::optional<SessionRecord> PostgresStorage::findSession(const std::string& tokenHash) {
    Lease c(*this);
    Result q =
        c->exec("SELECT player_id, expires_at FROM sessions WHERE token_hash = $1", {tokenHash});
    // An expired session is still found until purgeExpired() removes it, so the expiry is returned
    // for the caller to compare with the clock.
    if (q.rows() == 0) return std::nullopt;
    return SessionRecord{q.text(0, 0), q.i64(0, 1)};
}

// A row whose expiry equals nowMs is already deleted. The two deletes commit separately, so the
// first stands even if the second fails.
void PostgresStorage::purgeExpired(std::int64_t nowMs) {
    Lease c(*this);
    c->exec("DELETE FROM sessions WHERE expires_at <= $1", {num(nowMs)});
    c->exec("DELETE FROM used_auth_codes WHERE expires_at <= $1", {num(nowMs)});
}

std::map<std::string, std::string> PostgresStorage::getUserData(const std::string& playerId) {
    Lease c(*this);
    Result q = c->exec("SELECT key, value FROM user_data WHERE player_id = $1", {playerId});
    std::map<std::string, std::string> out;
    for (int i = 0; i < q.rows(); ++i) out.emplace(q.text(i, 0), q.text(i, 1));
    return out;
}

UpdateOutcome PostgresStorage::updateUserData(const std::string& playerId,
                                              const std::map<std::string, std::string>& data,
                                              std::size_t maxKeys, std::int64_t nowMs) {
    Lease c(*this);
    Tx tx(*c);
    // The player's row lock orders concurrent updates, so the key count below stays exact.
    c->exec("SELECT 1 FROM players WHERE id = $1 FOR UPDATE", {playerId});
    auto held = static_cast<std::size_t>(
        c->exec("SELECT COUNT(*) FROM user_data WHERE player_id = $1", {playerId}).i64(0, 0));
    std::size_t added = 0;
    for (const auto& [key, value] : data) {
        // Adds one for a key the player does not have yet; overwriting a held key costs nothing.
        // With 9 keys held and a limit of 10, an update of one held and two new keys gives 9 + 2 =
        // 11 and is refused.
        added +=
            c->exec("SELECT 1 FROM user_data WHERE player_id = $1 AND key = $2", {playerId, key})
                .rows() == 0;
    }
    // Decided before the first write, so an update is applied whole or not at all. Returning here
    // lets the Tx roll back, which also releases the row lock.
    if (held + added > maxKeys) return UpdateOutcome::TooManyKeys;
    for (const auto& [key, value] : data) {
        c->exec(
            "INSERT INTO user_data (player_id, key, value, updated_at) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (player_id, key) DO UPDATE SET value = excluded.value, updated_at = "
            "excluded.updated_at",
            {playerId, key, value, num(nowMs)});
    }
    tx.commit();
    return UpdateOutcome::Updated;
}

std::vector<Statistic> PostgresStorage::getStatistics(const std::string& playerId) {
    Lease c(*this);
    Result q = c->exec("SELECT name, value FROM statistics WHERE player_id = $1 ORDER BY name",
                       {playerId});
    std::vector<Statistic> out;
    for (int i = 0; i < q.rows(); ++i) out.push_back({q.text(i, 0), q.i64(i, 1)});
    return out;
}

int PostgresStorage::createStatisticsIfAbsent(const std::string& playerId,
                                              const std::vector<std::string>& names,
                                              std::int64_t nowMs) {
    Lease c(*this);
    Tx tx(*c);
    int made = 0;
    for (const auto& name : names) {
        // An existing statistic keeps its value and its set_at and adds 0, as does a name that
        // appears a second time in the list; the sum is the number of rows really made.
        made += static_cast<int>(
            c->exec(
                 "INSERT INTO statistics (player_id, name, value, set_at) VALUES ($1, $2, 0, $3) "
                 "ON CONFLICT (player_id, name) DO NOTHING",
                 {playerId, name, num(nowMs)})
                .affected());
    }
    tx.commit();
    return made;
}

bool PostgresStorage::setRecordIfBetter(const std::string& playerId, const std::string& pointsName,
                                        std::int64_t points, const std::string& timeName,
                                        std::int64_t time, std::int64_t nowMs) {
    Lease c(*this);
    Tx tx(*c);
    // Locks the player's row, so two results of the same player are compared and written one after
    // the other. Without it both could read the old value, and the lower one could be written
    // last.
    c->exec("SELECT 1 FROM players WHERE id = $1 FOR UPDATE", {playerId});
    Result q = c->exec("SELECT value FROM statistics WHERE player_id = $1 AND name = $2",
                       {playerId, pointsName});
    // Points alone decide. With 500 held, another 500 is refused and keeps the older set_at, which
    // wins ties on the board; 501 replaces both statistics, even when the new time is the worse
    // one, so that the pair describes one run.
    if (q.rows() > 0 && q.i64(0, 0) >= points) return false;
    for (auto [name, value] : {std::pair{&pointsName, points}, std::pair{&timeName, time}}) {
        c->exec(
            "INSERT INTO statistics (player_id, name, value, set_at) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, set_at = "
            "excluded.set_at",
            {playerId, *name, num(value), num(nowMs)});
    }
    tx.commit();
    return true;
}

// The order must stay the same as in leaderboardAround() and in the statistics_board index, or a
// player would show different positions in the two views. Positions count from zero: with start 20
// the third row gets 22.
std::vector<LeaderboardRow> PostgresStorage::leaderboardTop(const std::string& statistic,
                                                            std::int64_t start, int count) {
    Lease c(*this);
    Result q = c->exec(
        "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = "
        "s.player_id "
        "WHERE s.name = $1 ORDER BY s.value DESC, s.set_at ASC, s.player_id ASC LIMIT $2 OFFSET $3",
        {statistic, num(count), num(start)});
    std::vector<LeaderboardRow> out;
    for (int i = 0; i < q.rows(); ++i)
        out.push_back({q.text(i, 0), q.optText(i, 1), start + i, q.i64(i, 2)});
    return out;
}

std::vector<LeaderboardRow> PostgresStorage::leaderboardAround(const std::string& statistic,
                                                               const std::string& playerId,
                                                               int count) {
    Lease c(*this);
    Tx tx(*c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");  // one snapshot for rank and rows
    Result me = c->exec(
        "SELECT s.value, s.set_at, p.display_name FROM statistics s JOIN players p ON p.id = "
        "s.player_id "
        "WHERE s.player_id = $1 AND s.name = $2",
        {playerId, statistic});
    // A player without this statistic has no place on the board, so the answer is empty and not a
    // page without them.
    if (me.rows() == 0) return {};
    // Rank example with value 5 and set_at 37. Level 0 counts set_at 32 to 36 under value 5, and
    // level 1 counts branches 0 and 1, which are 0 to 31; higher time levels have an empty range.
    // Level 11 counts values 6 to 15, level 12 branches 1 to 15, which are 16 to 255, and so on
    // upwards. The ranges do not overlap, so their sum is the number of players ahead, and the
    // leader's rank is 0.
    std::int64_t value = me.i64(0, 0), setAt = me.i64(0, 1);
    std::optional<std::string> name = me.optText(0, 2);
    // Everyone ahead on (value, set_at), from the counting tree (at each level the siblings that
    // sort before the player's branch), then those with the very same value and set_at whose id
    // sorts first.
    std::int64_t rank =
        c->exec("SELECT (SELECT COALESCE(SUM(t.n), 0) FROM generate_series(0, 10) AS l "
                "JOIN rank_tree t ON t.name = $1 AND t.lvl = l AND t.a = $2::bigint "
                "AND t.b BETWEEN ($3::bigint >> (4 * l)) & ~15::bigint AND ($3::bigint >> (4 * l)) - 1)"
                "::bigint + "
                "(SELECT COALESCE(SUM(t.n), 0) FROM generate_series(11, 18) AS l "
                "JOIN rank_tree t ON t.name = $1 AND t.lvl = l AND t.b = 0 "
                "AND t.a BETWEEN ($2::bigint >> (4 * (l - 11))) + 1 AND ($2::bigint >> (4 * (l - 11))) | 15)"
                "::bigint",
                {statistic, num(value), num(setAt)})
            .i64(0, 0) +
        c->exec("SELECT COUNT(*) FROM statistics WHERE name = $1 AND value = $2 AND set_at = $3 "
                "AND player_id < $4",
                {statistic, num(value), num(setAt), playerId})
            .i64(0, 0);
    std::int64_t others = count - 1;
    // Runs one of the two walks below. Both statements must use all five parameters in this order.
    // The position is left at 0 and filled in once the final page is known.
    auto rows = [&](const char* sql) {
        std::vector<LeaderboardRow> out;
        if (others <= 0) return out;  // the player alone: no walk either way
        Result q = c->exec(sql, {statistic, num(value), num(setAt), playerId, num(others)});
        for (int i = 0; i < q.rows(); ++i)
            out.push_back({q.text(i, 0), q.optText(i, 1), 0, q.i64(i, 2)});
        return out;
    };
    // Walks away from the player towards the top, so LIMIT keeps the nearest rows and the result
    // comes in reverse board order. The value >= $2 test already follows from the bracket after
    // it, but gives the index a plain range to start from.
    auto before = rows(
        "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = "
        "s.player_id "
        "WHERE s.name = $1 AND s.value >= $2 "
        "AND (s.value > $2 OR s.set_at < $3 OR (s.set_at = $3 AND s.player_id < $4)) "
        "ORDER BY s.value ASC, s.set_at DESC, s.player_id DESC LIMIT $5");
    // The mirror image of the walk above, already in board order. Both fetch up to the whole of
    // others, so that either side can fill the page when the other is short.
    auto after = rows(
        "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = "
        "s.player_id "
        "WHERE s.name = $1 AND s.value <= $2 "
        "AND (s.value < $2 OR s.set_at > $3 OR (s.set_at = $3 AND s.player_id > $4)) "
        "ORDER BY s.value DESC, s.set_at ASC, s.player_id ASC LIMIT $5");
    tx.commit();
    // Shares the places out evenly, then gives what one side cannot use to the other. With count
    // 11, others is 10: 2 rows before and 10 after give nb 2 and na 8; 10 before and 1 after give
    // first nb 5 and na 1, then nb 9. Both pages have 11 rows with the player.
    std::size_t nb = std::min(before.size(), static_cast<std::size_t>(others / 2));
    std::size_t na = std::min(after.size(), static_cast<std::size_t>(others) - nb);
    nb = std::min(before.size(), static_cast<std::size_t>(others) - na);
    std::vector<LeaderboardRow> out;
    // before starts with the nearest row, so it is copied from back to front to put the highest
    // ranked first.
    for (std::size_t i = nb; i > 0; --i) out.push_back(before[i - 1]);
    out.push_back({playerId, name, 0, value});
    for (std::size_t i = 0; i < na; ++i) out.push_back(after[i]);
    // The page begins nb places above the player: rank 12 with nb 5 numbers the rows from 7, and
    // the player gets 12.
    std::int64_t pos = rank - static_cast<std::int64_t>(nb);
    for (auto& row : out) row.position = pos++;
    return out;
}

// The insert is itself the test. The primary key lets one caller add the code and get true, while
// a repeat, even at the same moment from another instance, adds nothing and gets false. A separate
// lookup beforehand would leave a gap between the two.
bool PostgresStorage::consumeAuthCode(const std::string& codeId, std::int64_t expiresAtMs) {
    Lease c(*this);
    return c->exec(
                "INSERT INTO used_auth_codes (code_id, expires_at) VALUES ($1, $2) ON CONFLICT "
                "(code_id) DO NOTHING",
                {codeId, num(expiresAtMs)})
               .affected() == 1;
}

void PostgresStorage::addPlayerEvent(const std::string& playerId, const std::string& name,
                                     const std::string& body, std::int64_t nowMs) {
    Lease c(*this);
    c->exec("INSERT INTO player_events (player_id, name, body, created_at) VALUES ($1, $2, $3, $4)",
            {playerId, name, body, num(nowMs)});
}

std::size_t PostgresStorage::storeBugReports(const std::vector<BugReportRecord>& reports,
                                             const std::optional<std::string>& playerId,
                                             std::int64_t nowMs) {
    Lease c(*this);
    Tx tx(*c);
    for (const auto& r : reports) {
        // The digest recognises a report sent again. The separator keeps field borders apart, so
        // "ab" with "c" differs from "a" with "bc". Replay, note and player are not part of it: a
        // repeat that differs in those alone is dropped and the first row stays.
        std::string digest = sha256Hex(r.version + '\x1f' + r.userId + '\x1f' + r.type + '\x1f' +
                                       r.message + '\x1f' + r.stackTrace + '\x1f' + r.date);
        // The replay's bytes travel as base64 because parameters are text, and decode() turns them
        // back. An empty replay is bound as NULL, which decode() passes on, so the column tells a
        // missing replay from a stored one.
        c->exec(
            "INSERT INTO bug_reports (digest, received_at, player_id, version, user_id, type, "
            "message, stack_trace, date, replay, replay_note) VALUES ($1, $2, $3, $4, $5, $6, $7, "
            "$8, $9, "
            "decode($10, 'base64'), $11) ON CONFLICT (digest) DO NOTHING",
            {digest, num(nowMs), playerId, r.version, r.userId, r.type, r.message, r.stackTrace,
             r.date, r.replay.empty() ? Param() : Param(net::base64Encode(r.replay)),
             r.replayNote});
    }
    tx.commit();
    return reports.size();
}

std::size_t PostgresStorage::bugReportCount() {
    Lease c(*this);
    return static_cast<std::size_t>(c->exec("SELECT COUNT(*) FROM bug_reports").i64(0, 0));
}

std::vector<StoredBugReport> PostgresStorage::listBugReports(
    std::int64_t sinceMs, const std::optional<std::string>& version) {
    Lease c(*this);
    // The ::text cast gives $2 a type, which the bare IS NULL test does not reveal to the server.
    // Without a version the first half is true and reports of all versions are listed.
    Result q = c->exec(
        "SELECT received_at, player_id, version, user_id, type, message, stack_trace, date, "
        "replay_note, id, "
        "COALESCE(octet_length(replay), 0) "
        "FROM bug_reports WHERE received_at >= $1 AND ($2::text IS NULL OR version = $2) "
        "ORDER BY id",
        {num(sinceMs), version});
    std::vector<StoredBugReport> out;
    out.reserve(static_cast<std::size_t>(q.rows()));
    for (int i = 0; i < q.rows(); ++i) {
        // The replay itself stays empty and its size is given as the last field, so a long listing
        // does not load the files; bugReportReplay() fetches one by the id returned here.
        out.push_back({q.i64(i, 0),
                       q.optText(i, 1),
                       {q.text(i, 2),
                        q.text(i, 3),
                        q.text(i, 4),
                        q.text(i, 5),
                        q.text(i, 6),
                        q.text(i, 7),
                        {},
                        q.text(i, 8)},
                       q.i64(i, 9),
                       static_cast<std::size_t>(q.i64(i, 10))});
    }
    return out;
}

std::optional<std::string> PostgresStorage::bugReportReplay(std::int64_t id) {
    Lease c(*this);
    // Text results: the bytes come back as base64 (with line breaks, which the decoder skips).
    Result q = c->exec(
        "SELECT encode(replay, 'base64') FROM bug_reports WHERE id = $1 AND replay IS NOT NULL",
        {num(id)});
    // No such report and a report without a replay give the same empty answer. Stored bytes that
    // cannot be decoded throw instead, so damage is not taken for absence.
    if (q.rows() == 0) return std::nullopt;
    auto bytes = net::base64Decode(q.text(0, 0));
    if (!bytes)
        throw StorageError("postgresql: the replay of bug report " + std::to_string(id) +
                           " is unreadable");
    return bytes;
}

std::size_t PostgresStorage::purgeBugReports(std::int64_t beforeMs, std::size_t maxRows) {
    Lease c(*this);
    Tx tx(*c);
    // Age is applied first, then the row limit to what is left. The second delete skips the
    // maxRows newest ids and removes the next one and all below: with ids 1 to 5 and a limit of 3
    // it finds id 2, deletes 1 and 2 and keeps 3 to 5. With no more rows than the limit the
    // subquery is NULL and nothing matches.
    auto deleted = static_cast<std::size_t>(
        c->exec("DELETE FROM bug_reports WHERE received_at < $1", {num(beforeMs)}).affected());
    // Ids grow with arrival, so the oldest rows are the lowest ids.
    deleted += static_cast<std::size_t>(
        c->exec("DELETE FROM bug_reports WHERE id <= (SELECT id FROM bug_reports ORDER BY id DESC "
                "LIMIT 1 OFFSET $1)",
                {num(static_cast<std::int64_t>(maxRows))})
            .affected());
    tx.commit();
    return deleted;
}

// A record is stored as pending whatever state r carries, and the database assigns its id, which
// RETURNING brings back without a second query.
std::int64_t PostgresStorage::addRunRecord(const RunRecord& r) {
    Lease c(*this);
    return c
        ->exec(
            "INSERT INTO run_records (player_id, map, points, seconds, replay, state, received_at) "
            "VALUES ($1, $2, $3, $4, $5, 'pending', $6) RETURNING id",
            {r.playerId, num(r.map), num(r.points), num(r.seconds), r.replay, num(r.receivedAtMs)})
        .i64(0, 0);
}

std::optional<RunRecord> PostgresStorage::findRunRecord(std::int64_t id) {
    Lease c(*this);
    Result q = c->exec(
        "SELECT player_id, map, points, seconds, replay, state, reason, received_at FROM "
        "run_records WHERE id = $1",
        {num(id)});
    if (q.rows() == 0) return std::nullopt;
    return RunRecord{id,          q.text(0, 0), static_cast<int>(q.i64(0, 1)),  q.i64(0, 2),
                     q.i64(0, 3), q.text(0, 4), parseRecordState(q.text(0, 5)), q.text(0, 6),
                     q.i64(0, 7)};
}

std::vector<std::int64_t> PostgresStorage::pendingRunRecords(std::int64_t afterId,
                                                             std::size_t limit) {
    Lease c(*this);
    // Pages by id: passing the last id received as afterId continues behind it, even if earlier
    // records have been settled meanwhile, where an OFFSET would skip some. Ids start at 1, so 0
    // begins at the front.
    Result q = c->exec(
        "SELECT id FROM run_records WHERE state = 'pending' AND id > $1 ORDER BY id LIMIT $2",
        {num(afterId), num(static_cast<std::int64_t>(limit))});
    std::vector<std::int64_t> out;
    for (int i = 0; i < q.rows(); ++i) out.push_back(q.i64(i, 0));
    return out;
}

bool PostgresStorage::settleRunRecord(std::int64_t id, RecordState state, const std::string& reason,
                                      std::int64_t nowMs) {
    Lease c(*this);
    // The pending condition lets a record be settled once. A second checker changes no row and
    // gets false, and the first decision with its reason stays.
    return c->exec(
                "UPDATE run_records SET state = $2, reason = $3, settled_at = $4 WHERE id = $1 "
                "AND state = 'pending'",
                {num(id), std::string(recordStateName(state)), reason, num(nowMs)})
               .affected() > 0;
}

void PostgresStorage::seedPlayers(const std::vector<SeedPlayer>& players, std::int64_t nowMs) {
    Lease c(*this);
    // The whole seed is one transaction of plain inserts, so an id, name or device that already
    // exists fails it and leaves none of the players behind.
    Tx tx(*c);
    for (const auto& p : players) {
        std::optional<std::string> key;
        if (p.displayName) {
            key = *p.displayName;
            for (char& ch : *key) {
                // Lowers ASCII letters alone, so "Ana" gets the key "ana" and the bytes of other
                // UTF-8 characters stay as they are. A player without a name keeps a NULL key, of
                // which the UNIQUE column accepts any number.
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            }
        }
        // Must come before the device, statistics and user data, whose rows refer to this player.
        c->exec(
            "INSERT INTO players (id, display_name, name_key, created_at) VALUES ($1, $2, $3, $4)",
            {p.id, p.displayName, key, num(nowMs)});
        if (p.deviceId) {
            c->exec(
                "INSERT INTO devices (device_id, player_id, secret_hash, created_at) VALUES ($1, "
                "$2, $3, $4)",
                {*p.deviceId, p.id, p.secretHash, num(nowMs)});
        }
        for (const auto& s : p.statistics) {
            // Seeded statistics share one set_at, so equal values rank by player id. The insert
            // also fires the rank_tree trigger, which keeps the counts used for ranks in step.
            c->exec(
                "INSERT INTO statistics (player_id, name, value, set_at) VALUES ($1, $2, $3, $4)",
                {p.id, s.name, num(s.value), num(nowMs)});
        }
        for (const auto& [k, v] : p.userData) {
            c->exec(
                "INSERT INTO user_data (player_id, key, value, updated_at) VALUES ($1, $2, $3, $4)",
                {p.id, k, v, num(nowMs)});
        }
    }
    tx.commit();
}

std::shared_ptr<Storage> openPostgresStorage(const std::string& url) {
    // The schema is migrated by the time this returns; if that fails, the constructor's
    // StorageError reaches the caller.
    return std::make_shared<PostgresStorage>(url);
}

}  // namespace lapida::server
