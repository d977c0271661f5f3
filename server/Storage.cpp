/*
 * Lets callers block on a commit batch or be called back with its result, and opens the storage
 * that a database URL selects. Finishing a batch runs its queued callbacks first and only then
 * releases the blocked threads. A DeferredDurability scope, found through a per-thread pointer,
 * collects batches and joins their results into one, either by waiting or through a single
 * callback.
 */
#include "server/Storage.h"

#include "server/SqliteStorage.h"

namespace lapida::server {

void CommitBatch::finish(bool committed) {
    std::vector<std::function<void(bool)>> run;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        committed_ = committed;
        // Taken in the same locked step that sets done_, so then() either queues before the swap
        // or sees done_ and runs its callback itself. Running them unlocked lets a callback call
        // then() on this batch.
        run.swap(waiting_);
    }
    for (auto& fn : run) fn(committed);
    // Waiters wake after the callbacks: whoever waited on this batch sees their effects.
    {
        std::lock_guard lock(mutex_);
        settled_ = true;
    }
    cv_.notify_all();
}

bool CommitBatch::wait() {
    std::unique_lock lock(mutex_);
    // Waits for settled_, not done_, so a callback run by finish() must not wait on its own batch:
    // it would never wake.
    cv_.wait(lock, [this] { return settled_; });
    return committed_;
}

void CommitBatch::then(std::function<void(bool)> fn) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            waiting_.push_back(std::move(fn));
            return;
        }
    }
    fn(committed_);
}

namespace {
thread_local DeferredDurability* currentScope = nullptr;
}

// Scopes nest: each remembers the one before it and restores it on destruction, so they must end
// in reverse order on the thread that made them.
DeferredDurability::DeferredDurability() : outer_(currentScope) {
    currentScope = this;
}

DeferredDurability::~DeferredDurability() {
    currentScope = outer_;
}

DeferredDurability* DeferredDurability::current() {
    return currentScope;
}

void DeferredDurability::defer(std::shared_ptr<CommitBatch> batch) {
    // Batches commit in order, but a later one may succeed where an earlier failed: keep each.
    if (pending_.empty() || pending_.back() != batch) pending_.push_back(std::move(batch));
}

bool DeferredDurability::waitAll() {
    bool ok = true;
    // wait() stands first so that a failed batch does not cut short the waiting for the rest.
    for (auto& b : pending_) ok = b->wait() && ok;
    return ok;
}

void DeferredDurability::whenDurable(std::function<void(bool ok)> then) {
    if (pending_.empty()) return then(true);
    struct Join {
        std::mutex m;
        std::size_t left;
        bool ok = true;
        std::function<void(bool)> then;
    };
    auto join = std::make_shared<Join>();
    // Set in full before any callback is registered, as a finished batch calls back at once. With
    // two batches left goes 2, 1, 0, and only the call that reaches 0 reports.
    join->left = pending_.size();
    join->then = std::move(then);
    for (auto& b : pending_) {
        b->then([join](bool committed) {
            bool last;
            {
                std::lock_guard lock(join->m);
                join->ok = join->ok && committed;
                last = --join->left == 0;
            }
            if (last) join->then(join->ok);
        });
    }
}

std::shared_ptr<Storage> openPostgresStorage(const std::string& url);

std::shared_ptr<Storage> openStorage(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        if (path.empty()) throw StorageError("the sqlite URL has no file path");
        return std::make_shared<SqliteStorage>(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgresStorage(url);
    throw StorageError("unknown database URL (use sqlite:PATH or postgresql://...)");
}

const char* recordStateName(RecordState s) {
    switch (s) {
        case RecordState::Accepted:
            return "accepted";
        case RecordState::Refused:
            return "refused";
        case RecordState::Pending:
            break;
    }
    return "pending";
}

// Any unknown name reads as Pending.
RecordState parseRecordState(const std::string& name) {
    if (name == "accepted") return RecordState::Accepted;
    if (name == "refused") return RecordState::Refused;
    return RecordState::Pending;
}

}  // namespace lapida::server
