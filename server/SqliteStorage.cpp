/*
 * Keeps accounts, sessions, leaderboards, bug reports and run records in one SQLite database that
 * many threads use at once. A read borrows a pooled connection for one call. Writes, apart from
 * migrations and the bug-report purge, queue for a single writer connection: a background thread
 * opens a transaction, lets queued calls run in turn, each in its own savepoint, and commits once
 * for the group. A call returns after that commit unless a deferral scope on its thread takes the
 * wait over. Methods declare the lease before any transaction or statement, because destructors
 * run in reverse and the connection must go back last.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <string_view>
#include <unordered_map>

#include "server/Crypto.h"

namespace lapida::server {

namespace {

// Each migration moves the schema one version up; never edit one that has shipped.
const std::vector<std::string>& migrations() {
    // A script's place in the list is its version: list[0] is version 1, and migrate() runs those
    // past the version stored in the database. The shifts that place a row in rank_tree appear in
    // the backfill and triggers here and again in seedPlayers and leaderboardAround; changing one
    // without the others makes ranks drift. A node whose count falls to 0 stays in the table,
    // which leaves the sums unchanged.
    static const std::vector<std::string> list = {
        // 1: accounts, sessions, user data, statistics, auth codes, events, bug reports.
        R"sql(
CREATE TABLE players (
  id TEXT PRIMARY KEY,
  display_name TEXT,
  name_key TEXT UNIQUE,
  google_account TEXT UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX devices_player ON devices(player_id);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_expiry ON sessions(expires_at);
CREATE INDEX sessions_player ON sessions(player_id);
CREATE TABLE user_data (
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, key)
) WITHOUT ROWID;
CREATE TABLE statistics (
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  value INTEGER NOT NULL,
  set_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, name)
) WITHOUT ROWID;
CREATE INDEX statistics_board ON statistics(name, value DESC, set_at, player_id);
CREATE TABLE used_auth_codes (
  code_id TEXT PRIMARY KEY,
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX used_auth_codes_expiry ON used_auth_codes(expires_at);
CREATE TABLE player_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX player_events_player ON player_events(player_id);
CREATE TABLE bug_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  digest TEXT NOT NULL UNIQUE,
  received_at INTEGER NOT NULL,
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
ALTER TABLE players ADD COLUMN last_login_day INTEGER;
)sql",
        // 3: a counting tree over each board, so a player's rank costs a fixed number of index
        // reads however many players there are. A board's order is (value descending, set_at
        // ascending); the tree splits that key four bits at a time: levels 0-10 the 44 bits of
        // set_at under one value, levels 11-18 the 32 bits of the value. A node (lvl, a, b) counts
        // the rows below it; triggers keep it exact on every insert, update and delete.
        R"sql(
CREATE TABLE rank_levels (lvl INTEGER PRIMARY KEY);
CREATE TABLE rank_bulk (muted INTEGER PRIMARY KEY);  -- a row: a bulk load adds its own counts
INSERT INTO rank_levels (lvl) VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9),(10),(11),(12),(13),(14),(15),(16),(17),(18);
CREATE TABLE rank_tree (
  name TEXT NOT NULL,
  lvl INTEGER NOT NULL,
  a INTEGER NOT NULL,
  b INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (name, lvl, a, b)
) WITHOUT ROWID;
INSERT INTO rank_tree (name, lvl, a, b, n)
  SELECT s.name, l.lvl,
         CASE WHEN l.lvl <= 10 THEN s.value ELSE s.value >> (4 * (l.lvl - 11)) END,
         CASE WHEN l.lvl <= 10 THEN s.set_at >> (4 * l.lvl) ELSE 0 END, COUNT(*)
  FROM statistics s CROSS JOIN rank_levels l GROUP BY 1, 2, 3, 4;
CREATE TRIGGER rank_tree_insert AFTER INSERT ON statistics
  WHEN NOT EXISTS (SELECT 1 FROM rank_bulk) BEGIN
  INSERT INTO rank_tree (name, lvl, a, b, n)
    SELECT NEW.name, lvl,
           CASE WHEN lvl <= 10 THEN NEW.value ELSE NEW.value >> (4 * (lvl - 11)) END,
           CASE WHEN lvl <= 10 THEN NEW.set_at >> (4 * lvl) ELSE 0 END, 1
    FROM rank_levels WHERE true
    ON CONFLICT (name, lvl, a, b) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER rank_tree_delete AFTER DELETE ON statistics
  WHEN NOT EXISTS (SELECT 1 FROM rank_bulk) BEGIN
  UPDATE rank_tree SET n = n - 1
    WHERE name = OLD.name AND (lvl, a, b) IN (
      SELECT lvl, CASE WHEN lvl <= 10 THEN OLD.value ELSE OLD.value >> (4 * (lvl - 11)) END,
             CASE WHEN lvl <= 10 THEN OLD.set_at >> (4 * lvl) ELSE 0 END FROM rank_levels);
END;
CREATE TRIGGER rank_tree_update AFTER UPDATE OF name, value, set_at ON statistics
  WHEN (OLD.name IS NOT NEW.name OR OLD.value IS NOT NEW.value OR OLD.set_at IS NOT NEW.set_at)
   AND NOT EXISTS (SELECT 1 FROM rank_bulk) BEGIN
  UPDATE rank_tree SET n = n - 1
    WHERE name = OLD.name AND (lvl, a, b) IN (
      SELECT lvl, CASE WHEN lvl <= 10 THEN OLD.value ELSE OLD.value >> (4 * (lvl - 11)) END,
             CASE WHEN lvl <= 10 THEN OLD.set_at >> (4 * lvl) ELSE 0 END FROM rank_levels);
  INSERT INTO rank_tree (name, lvl, a, b, n)
    SELECT NEW.name, lvl,
           CASE WHEN lvl <= 10 THEN NEW.value ELSE NEW.value >> (4 * (lvl - 11)) END,
           CASE WHEN lvl <= 10 THEN NEW.set_at >> (4 * lvl) ELSE 0 END, 1
    FROM rank_levels WHERE true
    ON CONFLICT (name, lvl, a, b) DO UPDATE SET n = n + 1;
END;
)sql",
        // 4: a bug report may carry the replay of the run its error was logged in (the replay
        // file's bytes), or a note saying why the run's replay is not there.
        R"sql(
ALTER TABLE bug_reports ADD COLUMN replay BLOB;
ALTER TABLE bug_reports ADD COLUMN replay_note TEXT NOT NULL DEFAULT '';
)sql",
        // 5: run records waiting for their replay to be checked, and what the check decided.
        R"sql(
CREATE TABLE run_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  map INTEGER NOT NULL,
  points INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  replay TEXT NOT NULL,
  state TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  received_at INTEGER NOT NULL,
  settled_at INTEGER
);
CREATE INDEX run_records_pending ON run_records(id) WHERE state = 'pending';
CREATE INDEX run_records_player ON run_records(player_id);
)sql",
    };
    return list;
}

// Reads SQLite's message for the latest failed call on this connection, so call it before anything
// else touches the handle. Being noreturn, it can end step() and run() where no value is returned.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw StorageError("sqlite: " + std::string(what) + ": " +
                       (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// One SQLite handle with its compiled statements. The handle is opened without SQLite's own mutex,
// so one thread at a time may use it: the pool gives it to a single lease, and the writer belongs
// to one call per turn.
struct SqliteStorage::Connection {
    sqlite3* db = nullptr;
    bool inBatch = false;  // the writer, inside a group commit: transactions become savepoints
    // The keys are views and own no text, so the SQL passed in must outlive the connection; a
    // string built at run time would leave a dangling key.
    std::unordered_map<std::string_view, sqlite3_stmt*> statements;  // keyed by the SQL literal

    // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
    // statements. Closing also rolls back a transaction left open.
    ~Connection() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        if (db) sqlite3_close(db);
    }

    // Runs a whole script, which the migrations need, since prepare() compiles just the first
    // statement of its text. SQLite allocates the error message, so it is copied and then freed
    // before the throw.
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StorageError("sqlite: " + msg);
        }
    }

    // Compiles each SQL text once per connection and hands back the same statement afterwards. A
    // failed compile throws before the emplace, so no null statement enters the cache.
    sqlite3_stmt* prepare(std::string_view sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            fail(db, "prepare");
        }
        statements.emplace(sql, st);
        return st;
    }
};

namespace {

using Connection = SqliteStorage::Connection;

// One use of a cached statement: values are always bound, never spliced into the SQL.
class Stmt {
  public:
    // Equal SQL on one connection yields the same sqlite3_stmt, so two live Stmt objects with the
    // same text would step and rebind each other's query. Loops here build a fresh temporary per
    // pass, which is gone before the next one starts.
    Stmt(Connection& c, std::string_view sql) : db_(c.db), st_(c.prepare(sql)) {}
    // The statement goes back to the cache ready for its next user. The reset ends the read it may
    // still hold open, and the bindings are cleared separately because a reset keeps them.
    ~Stmt() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1, while the column readers below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the argument may be gone by the time the statement is stepped.
    Stmt& bind(int i, std::string_view v) {
        check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Without this overload a std::string would convert equally well to string_view and to
    // optional<string>, and the call would be ambiguous.
    Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    Stmt& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Stmt& bind(int i, const std::optional<std::string>& v) {
        if (v) return bind(i, std::string_view(*v));
        check(sqlite3_bind_null(st_, i));
        return *this;
    }
    /// Bytes, not text; empty binds NULL.
    Stmt& bindBlob(int i, std::string_view v) {
        // Storing NULL instead of an empty blob lets "replay IS NOT NULL" mean that a report
        // really has a replay.
        if (v.empty()) {
            check(sqlite3_bind_null(st_, i));
        } else {
            check(
                sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        }
        return *this;
    }
    /// Steps once; true when a row is there.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, "step");
    }
    /// Runs to completion; answers SQLITE_DONE or the constraint error code without throwing
    /// for constraint violations (the caller decides what a duplicate means).
    int run(bool allowConstraint = false) {
        int rc = sqlite3_step(st_);
        while (rc == SQLITE_ROW) rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE) return rc;
        // Extended result codes are on, so the kind of constraint sits in the higher bits and the
        // low byte holds the basic code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19,
        // SQLITE_CONSTRAINT.
        if (allowConstraint && (rc & 0xFF) == SQLITE_CONSTRAINT) return SQLITE_CONSTRAINT;
        fail(db_, "step");
    }
    std::int64_t i64(int col) const { return sqlite3_column_int64(st_, col); }
    bool isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    // The text is fetched before its length because the fetch may convert the value and change the
    // byte count. Using the length keeps embedded zero bytes. NULL comes back as an empty string;
    // optText keeps the two apart.
    std::string text(int col) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
                 : std::string();
    }
    std::optional<std::string> optText(int col) const {
        if (isNull(col)) return std::nullopt;
        return text(col);
    }
    std::string blob(int col) const {
        auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
                 : std::string();
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* st_;
};

// A transaction that rolls back unless committed. Writers take the lock up front (IMMEDIATE) so
// two writers never deadlock upgrading a read lock.
// Inside a group commit it is a savepoint of the batch's transaction.
class Tx {
  public:
    // Inside a batch the write flag has no effect, because the writer loop has already begun an
    // IMMEDIATE transaction and a second BEGIN would fail.
    Tx(Connection& c, bool write) : c_(c) {
        if (c_.inBatch)
            c_.exec("SAVEPOINT tx");
        else
            Stmt(c_, write ? std::string_view("BEGIN IMMEDIATE") : std::string_view("BEGIN")).run();
    }
    // Errors are ignored here: a destructor that runs while an exception unwinds must not throw,
    // and SQLite may already have ended the transaction itself. ROLLBACK TO undoes the work but
    // leaves the savepoint on the stack, so RELEASE has to follow.
    ~Tx() {
        if (done_) return;
        if (c_.inBatch)
            sqlite3_exec(c_.db, "ROLLBACK TO tx; RELEASE tx", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        if (c_.inBatch)
            c_.exec("RELEASE tx");
        else
            Stmt(c_, "COMMIT").run();
        // Set after the commit has succeeded, so that a commit that throws still gets its rollback
        // from the destructor.
        done_ = true;
    }

  private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace

// Borrows a connection for the current call and gives it back after.
class SqliteStorage::Lease {
  public:
    explicit Lease(SqliteStorage& s) : s_(s) {
        // A read after this thread's own deferred writes must see them.
        if (auto* scope = DeferredDurability::current(); scope && !scope->waitAll())
            throw StorageError("sqlite: an earlier write of this call failed to commit");
        {
            std::lock_guard lock(s_.poolMutex_);
            if (!s_.idle_.empty()) {
                c_ = std::move(s_.idle_.back());
                s_.idle_.pop_back();
            }
        }
        // Opening touches the disk, so it happens outside the pool's lock. The pool sets no cap:
        // it grows to as many connections as there were leases alive at once.
        if (!c_) c_ = s_.openConnection();
    }
    ~Lease() {
        // A connection left inside a transaction by an error is not reused.
        if (!sqlite3_get_autocommit(c_->db)) return;
        std::lock_guard lock(s_.poolMutex_);
        s_.idle_.push_back(std::move(c_));
    }
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

  private:
    SqliteStorage& s_;
    std::unique_ptr<Connection> c_;
};

// A call's place in the write queue. It lives inside the waiting WriteLease, and its fields are
// handed over under writeMutex_. Each slot has its own condition variable, so a grant wakes the
// one call whose turn it is.
struct SqliteStorage::WriteSlot {
    std::condition_variable granted;
    bool isGranted = false;
    bool broken = false;  // the batch could not begin
    std::shared_ptr<CommitBatch> batch;
};

// The writer connection for one call's writes, in its turn within the current batch. On leaving,
// the call's savepoint is released (or rolled back when the call threw), and the call waits for
// the batch's commit, unless a DeferredDurability scope takes that wait over.
class SqliteStorage::WriteLease {
  public:
    // Blocks until the writer loop grants this call its turn. The count of exceptions in flight is
    // saved because a lease may be created while another exception is already unwinding; only a
    // rise above that count means this call's own body threw.
    explicit WriteLease(SqliteStorage& s) : s_(s), exceptions_(std::uncaught_exceptions()) {
        {
            std::unique_lock lock(s_.writeMutex_);
            if (s_.stopping_) throw StorageError("sqlite: the storage is closing");
            s_.queue_.push_back(&slot_);
            s_.writerWake_.notify_all();
            slot_.granted.wait(lock, [this] { return slot_.isGranted; });
        }
        // A constructor that throws gets no destructor call, so the turn must be handed back here;
        // otherwise the writer loop would wait for it forever.
        if (slot_.broken) {
            handBack();
            throw StorageError("sqlite: cannot begin a write transaction");
        }
        c_ = s_.writer_.get();
        c_->inBatch = true;
        // This savepoint encloses everything the call writes, including the nested "tx" savepoints
        // of Tx, so one failing call can be undone without losing the work of the others in the
        // batch.
        if (sqlite3_exec(c_->db, "SAVEPOINT call", nullptr, nullptr, nullptr) != SQLITE_OK) {
            c_->inBatch = false;
            handBack();
            fail(c_->db, "savepoint");
        }
    }
    // Marked noexcept(false) because a failed release or commit is reported by throwing from here.
    // A caller can therefore see a StorageError after its method has already reached its return
    // statement.
    ~WriteLease() noexcept(false) {
        bool failed = std::uncaught_exceptions() > exceptions_;
        if (!failed && sqlite3_exec(c_->db, "RELEASE call", nullptr, nullptr, nullptr) != SQLITE_OK)
            failed = true;
        if (failed)
            sqlite3_exec(c_->db, "ROLLBACK TO call; RELEASE call", nullptr, nullptr, nullptr);
        // Cleared before the turn is handed back, since from then on the writer loop or the next
        // call owns the connection.
        c_->inBatch = false;
        std::shared_ptr<CommitBatch> batch = slot_.batch;
        // The turn must be given up before waiting for the commit: the loop commits only once no
        // call is running, so the opposite order would deadlock.
        handBack();
        if (failed) {
            // The body's own exception is still unwinding, and throwing a second one would end the
            // program.
            if (std::uncaught_exceptions() > exceptions_) return;
            throw StorageError("sqlite: a write could not be completed");
        }
        // The call returns before its data is committed. The scope then holds the batch, and a
        // Lease taken on this thread waits for it first, so the thread can read back what it
        // wrote.
        if (auto* scope = DeferredDurability::current()) {
            scope->defer(std::move(batch));
            return;
        }
        if (!batch->wait()) throw StorageError("sqlite: the commit failed");
    }
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_; }

  private:
    // Ends the turn. The flag changes under the mutex so that the writer loop cannot miss the
    // wake-up between testing it and going to sleep.
    void handBack() {
        {
            std::lock_guard lock(s_.writeMutex_);
            s_.bodyRunning_ = false;
        }
        s_.writerWake_.notify_all();
    }
    SqliteStorage& s_;
    int exceptions_;
    WriteSlot slot_;
    Connection* c_ = nullptr;
};

// A failure to create the directory is not reported here; it shows up as an open error in
// migrate(). The schema is brought up to date and the writer connection opened before the thread
// starts, because the loop uses writer_ without checking it.
SqliteStorage::SqliteStorage(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    migrate();
    writer_ = openConnection();
    writerThread_ = std::thread([this] { writerLoop(); });
}

// New writes are refused once stopping_ is set, but those already queued are still served and
// committed before the join returns. Only after that are the connections destroyed.
SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(writeMutex_);
        stopping_ = true;
    }
    writerWake_.notify_all();
    writerThread_.join();
}

// Each pass of the outer loop is one batch: begin, grant turns in order of arrival, commit,
// publish the result. The mutex is released around BEGIN and COMMIT so that calls can go on
// queueing during the slow steps.
void SqliteStorage::writerLoop() {
    std::unique_lock lock(writeMutex_);
    for (;;) {
        writerWake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and every queued write has been served
        auto batch = std::make_shared<CommitBatch>();
        lock.unlock();
        bool begun =
            sqlite3_exec(writer_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        lock.lock();
        std::size_t served = 0;
        // Whatever queued while the last commit was being made durable joins this one, and so
        // does whatever comes within a short window: the handlers that queued are free at once
        // (their answers wait for the commit) and bring the next writes meanwhile.
        auto deadline = std::chrono::steady_clock::now() + kBatchWindow;
        // The time window limits only the wait on an empty queue; while calls are queued the batch
        // keeps growing up to kMaxBatch. When the storage is closing, an empty queue ends the
        // batch at once instead of using up the window.
        while (served < kMaxBatch) {
            if (queue_.empty() && (!writerWake_.wait_until(lock, deadline, [this] {
                    return stopping_ || !queue_.empty();
                }) || queue_.empty()))
                break;
            // A failure that ended the transaction (disk full, I/O error) ends the batch too.
            if (begun && sqlite3_get_autocommit(writer_->db)) break;
            WriteSlot* slot = queue_.front();
            queue_.pop_front();
            slot->batch = batch;
            slot->broken = !begun;
            slot->isGranted = true;
            bodyRunning_ = true;
            // Notified with the mutex still held: the slot belongs to the waiting call, which
            // could otherwise wake, finish and destroy it before the notify was done.
            slot->granted.notify_one();
            writerWake_.wait(lock, [this] { return !bodyRunning_; });
            ++served;
            // When BEGIN failed, one call is told so and the batch ends. The calls behind it stay
            // queued and get a new attempt with the next batch.
            if (!begun) break;
        }
        lock.unlock();
        bool committed = false;
        if (begun) {
            // If an error has already ended the transaction, the earlier calls' work is gone, so
            // the batch counts as failed without trying COMMIT. A COMMIT that fails may leave the
            // transaction open, and it is rolled back so the next BEGIN can succeed.
            committed = !sqlite3_get_autocommit(writer_->db) &&
                        sqlite3_exec(writer_->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!committed && !sqlite3_get_autocommit(writer_->db))
                sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        batch->finish(committed);
        lock.lock();
    }
}

// Used for pooled connections and for the writer alike. If the open fails, the handle SQLite may
// still have returned is closed by the Connection destructor, which is why the message is copied
// first.
std::unique_ptr<SqliteStorage::Connection> SqliteStorage::openConnection() {
    auto c = std::make_unique<Connection>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
        std::string msg = c->db ? sqlite3_errmsg(c->db) : "out of memory";
        throw StorageError("sqlite: cannot open " + path_.string() + ": " + msg);
    }
    sqlite3_extended_result_codes(c->db, 1);
    // Waits up to 10,000 ms for another connection's lock before giving up with a busy error.
    sqlite3_busy_timeout(c->db, 10000);
    // With a write-ahead log, readers keep their snapshot and do not block the writer, nor the
    // writer them. FULL then syncs the log at each commit, which is the cost that batching spreads
    // over several calls.
    c->exec("PRAGMA journal_mode=WAL");
    c->exec("PRAGMA synchronous=FULL");
    // SQLite leaves foreign keys off by default and the setting is per connection, so each new one
    // needs it for the ON DELETE CASCADE clauses to work.
    c->exec("PRAGMA foreign_keys=ON");
    return c;
}

// Runs on a pooled connection before the writer exists. All outstanding scripts share one
// transaction: a database at version 3 gets scripts 4 and 5, and if 5 fails then 4 is undone too
// and the version stays 3.
void SqliteStorage::migrate() {
    Lease c(*this);
    c->exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at "
        "INTEGER NOT NULL)");
    // The write lock is taken before the version is read, so two processes starting on the same
    // file cannot both decide to apply the same script.
    Tx tx(*c, true);
    std::int64_t current = 0;
    {
        Stmt st(*c, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (st.step()) current = st.i64(0);
    }
    const auto& list = migrations();
    if (current > static_cast<std::int64_t>(list.size())) {
        throw StorageError("sqlite: the database schema (version " + std::to_string(current) +
                           ") is newer than this server knows");
    }
    for (std::size_t v = static_cast<std::size_t>(current) + 1; v <= list.size(); ++v) {
        c->exec(list[v - 1].c_str());
        Stmt(
            *c,
            "INSERT INTO schema_migrations (version, applied_at) VALUES (?1, strftime('%s','now'))")
            .bind(1, static_cast<std::int64_t>(v))
            .run();
    }
    tx.commit();
}

int SqliteStorage::schemaVersion() {
    Lease c(*this);
    Stmt st(*c, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    return st.step() ? static_cast<int>(st.i64(0)) : 0;
}

// A failure to open a connection or to run the query becomes false instead of an exception.
bool SqliteStorage::ping() {
    try {
        Lease c(*this);
        Stmt st(*c, "SELECT 1");
        return st.step();
    } catch (const StorageError&) {
        return false;
    }
}

// Does not compare secrets: for a known device it returns the stored hash, and the caller must
// check it. The device is looked up again once the call has its turn as writer, since the first
// look held no lock.
LoginClaim SqliteStorage::claimDevice(const std::string& deviceId, const std::string& secretHash,
                                      const std::string& newPlayerId, bool create,
                                      std::int64_t nowMs) {
    LoginClaim r;
    auto found = [&](Connection& db) {
        Stmt st(db, "SELECT player_id, secret_hash FROM devices WHERE device_id = ?1");
        st.bind(1, deviceId);
        if (!st.step()) return false;
        r.found = true;
        r.playerId = st.text(0);
        r.secretHash = st.text(1);
        return true;
    };
    {
        // Most logins find the device; read without taking the write lock.
        Lease c(*this);
        if (found(*c)) return r;
    }
    if (!create) return r;
    WriteLease c(*this);
    Tx tx(*c, true);
    if (found(*c)) return r;  // another login made it meanwhile
    Stmt(*c, "INSERT INTO players (id, created_at) VALUES (?1, ?2)")
        .bind(1, newPlayerId)
        .bind(2, nowMs)
        .run();
    Stmt(*c,
         "INSERT INTO devices (device_id, player_id, secret_hash, created_at) VALUES (?1, ?2, ?3, "
         "?4)")
        .bind(1, deviceId)
        .bind(2, newPlayerId)
        .bind(3, secretHash)
        .bind(4, nowMs)
        .run();
    tx.commit();
    r.found = true;
    r.created = true;
    r.playerId = newPlayerId;
    r.secretHash = secretHash;
    return r;
}

LoginClaim SqliteStorage::claimGoogle(const std::string& subject, const std::string& newPlayerId,
                                      bool create, std::int64_t nowMs) {
    WriteLease c(*this);
    LoginClaim r;
    // Takes the writer's turn even for a plain lookup, so the search and the insert cannot be
    // split by another login with the same account. The early returns leave the savepoint
    // uncommitted, which loses nothing because nothing was written.
    Tx tx(*c, create);
    {
        Stmt st(*c, "SELECT id FROM players WHERE google_account = ?1");
        st.bind(1, subject);
        if (st.step()) {
            r.found = true;
            r.playerId = st.text(0);
            return r;
        }
    }
    if (!create) return r;
    Stmt(*c, "INSERT INTO players (id, google_account, created_at) VALUES (?1, ?2, ?3)")
        .bind(1, newPlayerId)
        .bind(2, subject)
        .bind(3, nowMs)
        .run();
    tx.commit();
    r.found = true;
    r.created = true;
    r.playerId = newPlayerId;
    return r;
}

// The account is checked before the player, so repeating a link that already exists answers
// AlreadyLinkedHere and not PlayerHasOtherLink. Both checks and the update run in one turn, which
// keeps another link from slipping in between.
LinkOutcome SqliteStorage::linkGoogle(const std::string& playerId, const std::string& subject) {
    WriteLease c(*this);
    Tx tx(*c, true);
    {
        Stmt st(*c, "SELECT id FROM players WHERE google_account = ?1");
        st.bind(1, subject);
        if (st.step()) {
            return st.text(0) == playerId ? LinkOutcome::AlreadyLinkedHere
                                          : LinkOutcome::LinkedToOtherPlayer;
        }
    }
    {
        Stmt st(*c, "SELECT google_account FROM players WHERE id = ?1");
        st.bind(1, playerId);
        if (st.step() && !st.isNull(0)) return LinkOutcome::PlayerHasOtherLink;
    }
    Stmt(*c, "UPDATE players SET google_account = ?1 WHERE id = ?2")
        .bind(1, subject)
        .bind(2, playerId)
        .run();
    tx.commit();
    return LinkOutcome::Linked;
}

// The IS NOT NULL condition makes the changed-row count meaningful: without it an update of a
// player with no link would still count as one row, and the answer would be true.
bool SqliteStorage::unlinkGoogle(const std::string& playerId) {
    WriteLease c(*this);
    Stmt st(
        *c,
        "UPDATE players SET google_account = NULL WHERE id = ?1 AND google_account IS NOT NULL");
    st.bind(1, playerId).run();
    return sqlite3_changes(c->db) > 0;
}

// True for the first call with a given day: with 20000 stored, 20000 changes no row and answers
// false, while 20001 answers true. Writes take turns, so of two logins at once one gets true. The
// NULL test is needed because NULL <> ?2 is not true in SQL.
bool SqliteStorage::markLoginDay(const std::string& playerId, std::int64_t day) {
    WriteLease c(*this);
    Stmt st(*c,
            "UPDATE players SET last_login_day = ?2 WHERE id = ?1 AND (last_login_day IS NULL OR "
            "last_login_day <> ?2)");
    st.bind(1, playerId).bind(2, day).run();
    return sqlite3_changes(c->db) > 0;
}

std::optional<PlayerRecord> SqliteStorage::findPlayer(const std::string& playerId) {
    Lease c(*this);
    Stmt st(*c, "SELECT id, display_name, google_account, created_at FROM players WHERE id = ?1");
    st.bind(1, playerId);
    if (!st.step()) return std::nullopt;
    PlayerRecord p;
    p.id = st.text(0);
    p.displayName = st.optText(1);
    p.googleAccount = st.optText(2);
    p.createdAtMs = st.i64(3);
    return p;
}

// Relies on the UNIQUE name_key column to detect a taken name, with no lookup beforehand. The key
// comes from the caller and decides which names count as equal. A violation undoes just this
// statement, so the batch carries on; setting a player's own name again does not conflict.
NameOutcome SqliteStorage::setDisplayName(const std::string& playerId, const std::string& name,
                                          const std::string& key) {
    WriteLease c(*this);
    Stmt st(*c, "UPDATE players SET display_name = ?1, name_key = ?2 WHERE id = ?3");
    if (st.bind(1, name).bind(2, key).bind(3, playerId).run(true) == SQLITE_CONSTRAINT)
        return NameOutcome::Taken;
    return sqlite3_changes(c->db) > 0 ? NameOutcome::Set : NameOutcome::NoSuchPlayer;
}

// An unknown player breaks the foreign key and a repeated token hash breaks the primary key;
// either one throws and undoes this call.
void SqliteStorage::createSession(const std::string& tokenHash, const std::string& playerId,
                                  std::int64_t nowMs, std::int64_t expiresAtMs) {
    WriteLease c(*this);
    Stmt(*c,
         "INSERT INTO sessions (token_hash, player_id, created_at, expires_at) VALUES (?1, ?2, ?3, "
         "?4)")
        .bind(1, tokenHash)
        .bind(2, playerId)
        .bind(3, nowMs)
        .bind(4, expiresAtMs)
        .run();
}

// Expired sessions are still returned until purgeExpired removes them, so the caller has to
// compare the expiry with the current time.
std::optional<SessionRecord> SqliteStorage::findSession(const std::string& tokenHash) {
    Lease c(*this);
    Stmt st(*c, "SELECT player_id, expires_at FROM sessions WHERE token_hash = ?1");
    st.bind(1, tokenHash);
    if (!st.step()) return std::nullopt;
    return SessionRecord{st.text(0), st.i64(1)};
}

// The bound is inclusive: a row whose expires_at equals nowMs is deleted.
void SqliteStorage::purgeExpired(std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    Stmt(*c, "DELETE FROM sessions WHERE expires_at <= ?1").bind(1, nowMs).run();
    Stmt(*c, "DELETE FROM used_auth_codes WHERE expires_at <= ?1").bind(1, nowMs).run();
    tx.commit();
}

std::map<std::string, std::string> SqliteStorage::getUserData(const std::string& playerId) {
    Lease c(*this);
    std::map<std::string, std::string> out;
    Stmt st(*c, "SELECT key, value FROM user_data WHERE player_id = ?1");
    st.bind(1, playerId);
    while (st.step()) out.emplace(st.text(0), st.text(1));
    return out;
}

// All or nothing: the limit is checked against the whole update before the first write, and
// counting and writing share one turn so no other update can change the count in between.
UpdateOutcome SqliteStorage::updateUserData(const std::string& playerId,
                                            const std::map<std::string, std::string>& data,
                                            std::size_t maxKeys, std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    std::size_t held = 0;
    {
        Stmt st(*c, "SELECT COUNT(*) FROM user_data WHERE player_id = ?1");
        st.bind(1, playerId);
        if (st.step()) held = static_cast<std::size_t>(st.i64(0));
    }
    std::size_t added = 0;
    for (const auto& [key, value] : data) {
        Stmt st(*c, "SELECT 1 FROM user_data WHERE player_id = ?1 AND key = ?2");
        st.bind(1, playerId).bind(2, key);
        if (!st.step()) ++added;
    }
    // Only keys the player does not yet hold add to the count. With a limit of 64 and 63 held, one
    // new key plus any number of overwrites passes, while two new keys make 65 and nothing is
    // written. A player already above the limit is refused even for overwrites.
    if (held + added > maxKeys) return UpdateOutcome::TooManyKeys;
    for (const auto& [key, value] : data) {
        Stmt(*c,
             "INSERT INTO user_data (player_id, key, value, updated_at) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (player_id, key) DO UPDATE SET value = excluded.value, updated_at = "
             "excluded.updated_at")
            .bind(1, playerId)
            .bind(2, key)
            .bind(3, value)
            .bind(4, nowMs)
            .run();
    }
    tx.commit();
    return UpdateOutcome::Updated;
}

std::vector<Statistic> SqliteStorage::getStatistics(const std::string& playerId) {
    Lease c(*this);
    std::vector<Statistic> out;
    Stmt st(*c, "SELECT name, value FROM statistics WHERE player_id = ?1 ORDER BY name");
    st.bind(1, playerId);
    while (st.step()) out.push_back({st.text(0), st.i64(1)});
    return out;
}

// Returns how many rows were really inserted. A name that exists, or is repeated in the list, hits
// DO NOTHING and adds 0; rows changed by the rank tree's triggers are not part of sqlite3_changes.
int SqliteStorage::createStatisticsIfAbsent(const std::string& playerId,
                                            const std::vector<std::string>& names,
                                            std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    int made = 0;
    for (const auto& name : names) {
        Stmt(*c,
             "INSERT INTO statistics (player_id, name, value, set_at) VALUES (?1, ?2, 0, ?3) "
             "ON CONFLICT (player_id, name) DO NOTHING")
            .bind(1, playerId)
            .bind(2, name)
            .bind(3, nowMs)
            .run();
        made += sqlite3_changes(c->db);
    }
    tx.commit();
    return made;
}

// Points alone decide; when they improve, the time is overwritten as well, even by a worse one.
// The upsert fires the update trigger, which moves the player's counts in rank_tree. INSERT OR
// REPLACE would not do, since by default it removes the old row without firing the delete trigger.
bool SqliteStorage::setRecordIfBetter(const std::string& playerId, const std::string& pointsName,
                                      std::int64_t points, const std::string& timeName,
                                      std::int64_t time, std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    {
        Stmt st(*c, "SELECT value FROM statistics WHERE player_id = ?1 AND name = ?2");
        st.bind(1, playerId).bind(2, pointsName);
        // A tie is not an improvement, so the earlier record keeps its set_at and with it its
        // place ahead of later equal scores. A missing row goes on to the insert.
        if (st.step() && st.i64(0) >= points) return false;
    }
    for (auto [name, value] : {std::pair{&pointsName, points}, std::pair{&timeName, time}}) {
        Stmt(*c,
             "INSERT INTO statistics (player_id, name, value, set_at) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, set_at = "
             "excluded.set_at")
            .bind(1, playerId)
            .bind(2, *name)
            .bind(3, value)
            .bind(4, nowMs)
            .run();
    }
    tx.commit();
    return true;
}

// The ORDER BY follows the columns of the statistics_board index, so rows come out already sorted.
// OFFSET still walks over the skipped rows, so a deep page costs more than the first.
std::vector<LeaderboardRow> SqliteStorage::leaderboardTop(const std::string& statistic,
                                                          std::int64_t start, int count) {
    Lease c(*this);
    std::vector<LeaderboardRow> out;
    Stmt st(*c,
            "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id "
            "= s.player_id "
            "WHERE s.name = ?1 ORDER BY s.value DESC, s.set_at ASC, s.player_id ASC LIMIT ?2 "
            "OFFSET ?3");
    st.bind(1, statistic).bind(2, static_cast<std::int64_t>(count)).bind(3, start);
    // Positions count from 0 and start at the offset. The join drops no rows, because the foreign
    // key ties each statistic to a player.
    std::int64_t pos = start;
    while (st.step()) out.push_back({st.text(0), st.optText(1), pos++, st.i64(2)});
    return out;
}

// Finds the player's rank, then collects neighbours on both sides and trims them to count rows
// including the player. A player without this statistic gets an empty list.
std::vector<LeaderboardRow> SqliteStorage::leaderboardAround(const std::string& statistic,
                                                             const std::string& playerId,
                                                             int count) {
    Lease c(*this);
    Tx tx(*c, false);  // one snapshot for the rank and the rows around it
    std::int64_t value = 0, setAt = 0;
    std::optional<std::string> name;
    {
        Stmt st(*c,
                "SELECT s.value, s.set_at, p.display_name FROM statistics s JOIN players p ON p.id "
                "= s.player_id "
                "WHERE s.player_id = ?1 AND s.name = ?2");
        st.bind(1, playerId).bind(2, statistic);
        if (!st.step()) return {};
        value = st.i64(0);
        setAt = st.i64(1);
        name = st.optText(2);
    }
    // Take value 37, or 0x25. Level 11 counts values 38 to 47, level 12 nodes 3 to 15 (values 48
    // to 255), level 13 nodes 1 to 15 (256 to 4095), and so on, each higher value once. Levels 0
    // to 10 do the same for earlier times under value 37: for set_at 291 they cover 288 to 290,
    // 256 to 287, then 0 to 255. This holds for values in 32 bits and times in 44, neither
    // negative.
    std::int64_t rank = 0;
    {
        // Everyone ahead on (value, set_at), from the counting tree: at each level the siblings
        // that sort before the player's own branch, at most 15 rows each.
        // (CROSS JOIN keeps the 19 levels outside, each a seek into the tree's key.)
        Stmt st(*c,
                "SELECT (SELECT COALESCE(SUM(t.n), 0) FROM rank_levels q CROSS JOIN rank_tree t "
                "ON t.name = ?1 AND t.lvl = q.lvl AND t.a = ?2 "
                "AND t.b BETWEEN (?3 >> (4 * q.lvl)) & ~15 AND (?3 >> (4 * q.lvl)) - 1 "
                "WHERE q.lvl <= 10) + "
                "(SELECT COALESCE(SUM(t.n), 0) FROM rank_levels q CROSS JOIN rank_tree t "
                "ON t.name = ?1 AND t.lvl = q.lvl AND t.a BETWEEN (?2 >> (4 * (q.lvl - 11))) + 1 "
                "AND (?2 >> (4 * (q.lvl - 11))) | 15 AND t.b = 0 WHERE q.lvl > 10)");
        st.bind(1, statistic).bind(2, value).bind(3, setAt);
        if (st.step()) rank += st.i64(0);
    }
    {
        // Then those with the very same value and set_at whose id sorts first (rare: one
        // millisecond).
        Stmt st(*c,
                "SELECT COUNT(*) FROM statistics WHERE name = ?1 AND value = ?2 AND set_at = ?3 "
                "AND player_id < ?4");
        st.bind(1, statistic).bind(2, value).bind(3, setAt).bind(4, playerId);
        if (st.step()) rank += st.i64(0);
    }
    std::vector<LeaderboardRow> before, after;
    // Each side is asked for the full number of neighbours, since the other may run short near the
    // top or bottom. With count 1 or less neither query runs and the result is the player's own
    // row.
    std::int64_t others = count - 1;
    if (others > 0) {
        // Walk up from the player: the index read backwards, starting at its value.
        Stmt st(*c,
                "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON "
                "p.id = s.player_id "
                "WHERE s.name = ?1 AND s.value >= ?2 "
                "AND (s.value > ?2 OR s.set_at < ?3 OR (s.set_at = ?3 AND s.player_id < ?4)) "
                "ORDER BY s.value ASC, s.set_at DESC, s.player_id DESC LIMIT ?5");
        st.bind(1, statistic).bind(2, value).bind(3, setAt).bind(4, playerId).bind(5, others);
        while (st.step()) before.push_back({st.text(0), st.optText(1), 0, st.i64(2)});
    }
    if (others > 0) {
        // The mirror image, walking down. The plain bound on value repeats what the OR already
        // implies, but it gives the index a point to start from.
        Stmt st(*c,
                "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON "
                "p.id = s.player_id "
                "WHERE s.name = ?1 AND s.value <= ?2 "
                "AND (s.value < ?2 OR s.set_at > ?3 OR (s.set_at = ?3 AND s.player_id > ?4)) "
                "ORDER BY s.value DESC, s.set_at ASC, s.player_id ASC LIMIT ?5");
        st.bind(1, statistic).bind(2, value).bind(3, setAt).bind(4, playerId).bind(5, others);
        while (st.step()) after.push_back({st.text(0), st.optText(1), 0, st.i64(2)});
    }
    tx.commit();
    // Splits the places evenly, then gives unused ones to the other side. With count 11, others is
    // 10: a player with 2 rows above gets 2 and 8 below; one with 10 above and 3 below gets first
    // 5, then 3, and the last line raises the 5 to 7.
    std::size_t nb = std::min(before.size(), static_cast<std::size_t>(others / 2));
    std::size_t na = std::min(after.size(), static_cast<std::size_t>(others) - nb);
    nb = std::min(before.size(), static_cast<std::size_t>(others) - na);
    std::vector<LeaderboardRow> out;
    out.reserve(nb + 1 + na);
    // The rows above were read nearest first, so they are added backwards to put the best at the
    // top.
    for (std::size_t i = nb; i > 0; --i) out.push_back(before[i - 1]);
    out.push_back({playerId, name, 0, value});
    for (std::size_t i = 0; i < na; ++i) out.push_back(after[i]);
    // The rank is the number of rows ahead, counted from 0, so the first row returned stands nb
    // places before it.
    std::int64_t pos = rank - static_cast<std::int64_t>(nb);
    for (auto& row : out) row.position = pos++;
    return out;
}

// The insert itself is the test, so of two calls with the same code exactly one gets true. After
// purgeExpired has removed the row the id would be accepted again, so expiresAtMs must not lie
// before the moment the code itself stops being valid.
bool SqliteStorage::consumeAuthCode(const std::string& codeId, std::int64_t expiresAtMs) {
    WriteLease c(*this);
    Stmt(*c,
         "INSERT INTO used_auth_codes (code_id, expires_at) VALUES (?1, ?2) ON CONFLICT (code_id) "
         "DO NOTHING")
        .bind(1, codeId)
        .bind(2, expiresAtMs)
        .run();
    return sqlite3_changes(c->db) == 1;
}

void SqliteStorage::addPlayerEvent(const std::string& playerId, const std::string& name,
                                   const std::string& body, std::int64_t nowMs) {
    WriteLease c(*this);
    Stmt(*c,
         "INSERT INTO player_events (player_id, name, body, created_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, playerId)
        .bind(2, name)
        .bind(3, body)
        .bind(4, nowMs)
        .run();
}

// Returns the number of reports received, including duplicates that were not stored again. The
// player id has no foreign key, so reports remain when the player is deleted.
std::size_t SqliteStorage::storeBugReports(const std::vector<BugReportRecord>& reports,
                                           const std::optional<std::string>& playerId,
                                           std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    for (const auto& r : reports) {
        // The separator keeps field boundaries in the digest: without it "ab" + "c" and "a" + "bc"
        // would be the same report. Replay, note and player are left out, so a report sent again
        // with a replay still counts as a duplicate and the first row stays as it was.
        std::string digest = sha256Hex(r.version + '\x1f' + r.userId + '\x1f' + r.type + '\x1f' +
                                       r.message + '\x1f' + r.stackTrace + '\x1f' + r.date);
        Stmt(*c,
             "INSERT INTO bug_reports (digest, received_at, player_id, version, user_id, type, "
             "message, stack_trace, date, replay, replay_note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
             "?8, ?9, ?10, "
             "?11) ON CONFLICT (digest) DO NOTHING")
            .bind(1, digest)
            .bind(2, nowMs)
            .bind(3, playerId)
            .bind(4, r.version)
            .bind(5, r.userId)
            .bind(6, r.type)
            .bind(7, r.message)
            .bind(8, r.stackTrace)
            .bind(9, r.date)
            .bindBlob(10, r.replay)
            .bind(11, r.replayNote)
            .run();
    }
    tx.commit();
    return reports.size();
}

std::size_t SqliteStorage::bugReportCount() {
    Lease c(*this);
    Stmt st(*c, "SELECT COUNT(*) FROM bug_reports");
    return st.step() ? static_cast<std::size_t>(st.i64(0)) : 0;
}

std::vector<StoredBugReport> SqliteStorage::listBugReports(std::int64_t sinceMs,
                                                           const std::optional<std::string>& version) {
    Lease c(*this);
    // A NULL version matches all versions. Replays can be large, so only their length is read,
    // with 0 for none; bugReportReplay fetches the bytes by id.
    Stmt st(
        *c,
        "SELECT received_at, player_id, version, user_id, type, message, stack_trace, date, "
        "replay_note, id, "
        "COALESCE(length(replay), 0) "
        "FROM bug_reports WHERE received_at >= ?1 AND (?2 IS NULL OR version = ?2) ORDER BY id");
    st.bind(1, sinceMs).bind(2, version);
    std::vector<StoredBugReport> out;
    while (st.step()) {
        out.push_back({st.i64(0),
                       st.optText(1),
                       {st.text(2),
                        st.text(3),
                        st.text(4),
                        st.text(5),
                        st.text(6),
                        st.text(7),
                        {},
                        st.text(8)},
                       st.i64(9),
                       static_cast<std::size_t>(st.i64(10))});
    }
    return out;
}

// No such report and a report without a replay both give nullopt.
std::optional<std::string> SqliteStorage::bugReportReplay(std::int64_t id) {
    Lease c(*this);
    Stmt st(*c, "SELECT replay FROM bug_reports WHERE id = ?1 AND replay IS NOT NULL");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return st.blob(0);
}

std::size_t SqliteStorage::purgeBugReports(std::int64_t beforeMs, std::size_t maxRows) {
    // Uses a pooled connection and not the writer's queue, so BEGIN IMMEDIATE has to wait for a
    // batch in progress, up to the busy timeout.
    Lease c(*this);
    Tx tx(*c, true);
    Stmt old(*c, "DELETE FROM bug_reports WHERE received_at < ?1");
    old.bind(1, beforeMs).run();
    auto deleted = static_cast<std::size_t>(sqlite3_changes(c->db));
    // Ids grow with arrival, so the oldest rows are the lowest ids.
    Stmt over(*c,
              "DELETE FROM bug_reports WHERE id <= (SELECT id FROM bug_reports ORDER BY id DESC "
              "LIMIT 1 OFFSET ?1)");
    // The subquery finds the newest row that is one too many. With ids 1 to 5 and maxRows 3,
    // offset 3 from the top is id 2, so 1 and 2 go. With 3 rows or fewer it yields NULL and
    // nothing is deleted; with maxRows 0 it yields the newest id and all rows go.
    over.bind(1, static_cast<std::int64_t>(maxRows)).run();
    deleted += static_cast<std::size_t>(sqlite3_changes(c->db));
    tx.commit();
    return deleted;
}

// Ignores the id and state in the record passed in: SQLite assigns the id and the state always
// starts as pending.
std::int64_t SqliteStorage::addRunRecord(const RunRecord& r) {
    WriteLease c(*this);
    Tx tx(*c, true);
    Stmt(*c,
         "INSERT INTO run_records (player_id, map, points, seconds, replay, state, received_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, 'pending', ?6)")
        .bind(1, r.playerId)
        .bind(2, static_cast<std::int64_t>(r.map))
        .bind(3, r.points)
        .bind(4, r.seconds)
        .bind(5, r.replay)
        .bind(6, r.receivedAtMs)
        .run();
    // The last row id belongs to the connection, so it must be read while this call still has its
    // turn; a later insert by another call would replace it.
    std::int64_t id = sqlite3_last_insert_rowid(c->db);
    tx.commit();
    return id;
}

std::optional<RunRecord> SqliteStorage::findRunRecord(std::int64_t id) {
    Lease c(*this);
    Stmt st(*c,
            "SELECT player_id, map, points, seconds, replay, state, reason, received_at FROM "
            "run_records WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return RunRecord{id,        st.text(0), static_cast<int>(st.i64(1)),  st.i64(2),
                     st.i64(3), st.text(4), parseRecordState(st.text(5)), st.text(6),
                     st.i64(7)};
}

// Meant for paging: pass the last id received to get the next group, or 0 to start. The state is
// written into the SQL exactly as in the partial index run_records_pending, which lets SQLite use
// that small index instead of scanning settled records.
std::vector<std::int64_t> SqliteStorage::pendingRunRecords(std::int64_t afterId,
                                                           std::size_t limit) {
    Lease c(*this);
    Stmt st(*c,
            "SELECT id FROM run_records WHERE state = 'pending' AND id > ?1 ORDER BY id LIMIT ?2");
    st.bind(1, afterId).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::int64_t> out;
    while (st.step()) out.push_back(st.i64(0));
    return out;
}

// The first decision stands: the update matches only while the record is pending, so a second
// call, or an unknown id, changes nothing and returns false.
bool SqliteStorage::settleRunRecord(std::int64_t id, RecordState state, const std::string& reason,
                                    std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    Stmt(*c,
         "UPDATE run_records SET state = ?2, reason = ?3, settled_at = ?4 WHERE id = ?1 AND "
         "state = 'pending'")
        .bind(1, id)
        .bind(2, std::string(recordStateName(state)))
        .bind(3, reason)
        .bind(4, nowMs)
        .run();
    bool changed = sqlite3_changes(c->db) > 0;
    tx.commit();
    return changed;
}

// Plain inserts, so an id, name or device that already exists throws and the whole load is undone,
// including the row in rank_bulk that mutes the triggers.
void SqliteStorage::seedPlayers(const std::vector<SeedPlayer>& players, std::int64_t nowMs) {
    WriteLease c(*this);
    Tx tx(*c, true);
    // The rank tree's counts are added once per node at the end, not row by row by its triggers.
    Stmt(*c, "INSERT INTO rank_bulk (muted) VALUES (1)").run();
    std::map<std::tuple<std::string, int, std::int64_t, std::int64_t>, std::int64_t> counts;
    for (const auto& p : players) {
        // Only the letters A to Z are lowered; other bytes, such as those of accented letters in
        // UTF-8, stay as they are. Players without a name get a NULL key, which the UNIQUE column
        // allows any number of times.
        std::optional<std::string> key;
        if (p.displayName) {
            key = *p.displayName;
            for (char& ch : *key) {
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            }
        }
        Stmt(*c,
             "INSERT INTO players (id, display_name, name_key, created_at) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, p.id)
            .bind(2, p.displayName)
            .bind(3, key)
            .bind(4, nowMs)
            .run();
        if (p.deviceId) {
            Stmt(*c,
                 "INSERT INTO devices (device_id, player_id, secret_hash, created_at) VALUES (?1, "
                 "?2, ?3, ?4)")
                .bind(1, *p.deviceId)
                .bind(2, p.id)
                .bind(3, p.secretHash)
                .bind(4, nowMs)
                .run();
        }
        for (const auto& s : p.statistics) {
            Stmt(*c,
                 "INSERT INTO statistics (player_id, name, value, set_at) VALUES (?1, ?2, ?3, ?4)")
                .bind(1, p.id)
                .bind(2, s.name)
                .bind(3, s.value)
                .bind(4, nowMs)
                .run();
            // Must place rows in the same nodes as the triggers do, or later updates would
            // decrement counts that were never added. A value of 37 gives a = 37 at level 11, 2 at
            // level 12 and 0 from level 13 up. All rows share nowMs, so equal values meet in the
            // same time nodes.
            for (int lvl = 0; lvl <= 18; ++lvl) {
                std::int64_t a = lvl <= 10 ? s.value : s.value >> (4 * (lvl - 11));
                std::int64_t b = lvl <= 10 ? nowMs >> (4 * lvl) : 0;
                ++counts[{s.name, lvl, a, b}];
            }
        }
        for (const auto& [k, v] : p.userData) {
            Stmt(
                *c,
                "INSERT INTO user_data (player_id, key, value, updated_at) VALUES (?1, ?2, ?3, ?4)")
                .bind(1, p.id)
                .bind(2, k)
                .bind(3, v)
                .bind(4, nowMs)
                .run();
        }
    }
    // Adds to whatever counts the board already has, so loading on top of existing statistics
    // keeps the tree right.
    for (const auto& [node, n] : counts) {
        Stmt(*c,
             "INSERT INTO rank_tree (name, lvl, a, b, n) VALUES (?1, ?2, ?3, ?4, ?5) "
             "ON CONFLICT (name, lvl, a, b) DO UPDATE SET n = n + excluded.n")
            .bind(1, std::get<0>(node))
            .bind(2, static_cast<std::int64_t>(std::get<1>(node)))
            .bind(3, std::get<2>(node))
            .bind(4, std::get<3>(node))
            .bind(5, n)
            .run();
    }
    // Has to happen before the commit: a row left in rank_bulk would silence the triggers for all
    // connections from then on, and ranks would stop following the scores.
    Stmt(*c, "DELETE FROM rank_bulk").run();
    tx.commit();
}

// Compiles outside the statement cache because the text is built here and dies with the call.
// Parameters may stay unbound, as the query is planned but not run. Column 3 of the output holds
// the readable description of each step.
std::string SqliteStorage::explain(const std::string& sql) {
    Lease c(*this);
    std::string plan;
    sqlite3_stmt* st = nullptr;
    std::string q = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(c->db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(c->db, "explain");
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* d = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        plan += d ? d : "";
        plan += '\n';
    }
    sqlite3_finalize(st);
    return plan;
}

}  // namespace lapida::server
