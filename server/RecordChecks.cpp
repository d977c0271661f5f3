/*
 * Checks claimed records by having a verifier play their replays before they reach the
 * leaderboards. A submitted run is validated, stored as pending and its id queued; a worker then
 * loads it, runs the verifier, compares the answer with the claim and settles the record as
 * accepted or refused. Storage is the lasting queue and memory holds a bounded part of it, which a
 * sweeper thread refills at start, at intervals and after an overflow. One mutex guards the queue,
 * the set of known ids and the overflow flag.
 */
#include "server/RecordChecks.h"

#include <algorithm>
#include <cmath>

#include "platform/net/Base64.h"
#include "replay/Replay.h"
#include "server/ApiError.h"

namespace lapida::server {

namespace {

using Json = nlohmann::json;

std::string sceneOf(int map) {
    return "Mapa" + std::to_string(map);
}

// Whole values print without decimals: 1200.0 gives "1200", 12.5 gives "12.500000". The 1e15 bound
// keeps the cast within the range of long long.
std::string number(double v) {
    if (std::floor(v) == v && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
}

}  // namespace

// Looks for the verifier in the directory of the running executable, found through Linux's /proc.
// An empty string means the link could not be read or no regular file is there.
std::string verifierBesideProgram() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto candidate = self.parent_path() / "lapida-verify";
    return std::filesystem::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}

RecordChecks::RecordChecks(std::shared_ptr<Storage> storage, RecordCheckSettings settings,
                           std::filesystem::path tuningTable, ServerLogSink log,
                           std::function<std::int64_t()> clockMs)
    : storage_(std::move(storage)),
      settings_(std::move(settings)),
      tuningTable_(std::move(tuningTable)),
      log_(std::move(log)),
      clockMs_(std::move(clockMs)) {}

// The flag is set first, so a running check can see it through the stop argument of its runner.
// Notifying under the mutex closes the gap in which a thread has tested its condition but does not
// wait yet and would miss the wake-up. The joins must end before the members that the threads use
// are destroyed.
RecordChecks::~RecordChecks() {
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
        sweepWake_.notify_all();
    }
    for (auto& t : workers_) t.join();
    if (sweeper_.joinable()) sweeper_.join();
}

void RecordChecks::start(Runner runner) {
    if (settings_.verifier.empty() && !runner) {
        log_(ServerLogLevel::Warning,
             "records: no verifier is set (records.verifier); records stay pending, off the "
             "leaderboards, until one is");
        return;
    }
    runner_ = runner ? std::move(runner)
                     : Runner([this](const std::string& replay, const std::atomic<bool>& stop) {
                           return runChild(replay, stop);
                       });
    // A check keeps a core busy: never more verifiers than cores.
    const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    // On 8 cores, a setting of 0 gives 2 workers and a setting of 12 gives 8.
    int n = settings_.workers > 0 ? std::min(settings_.workers, cores) : std::min(cores, 2);
    for (int i = 0; i < n; ++i) workers_.emplace_back([this] { worker(); });
    // Started last because its calls to offer read workers_ without the mutex; the vector must not
    // grow any more by then.
    sweeper_ = std::thread([this] { sweeper(); });
}

// Without a replay the record is either refused or, if the settings allow it, written at once with
// no check. With one, the claim is only stored as pending; bad input throws ApiError before
// anything is written.
Json RecordChecks::submit(const std::string& playerId, int map, std::int64_t points,
                          std::int64_t seconds, const std::string* replayBase64,
                          std::int64_t nowMs) {
    if (!replayBase64) {
        if (!settings_.acceptWithoutReplay)
            throw ApiError(400, "replay_required",
                           "a record must carry its run's replay ('replay', base64) to be checked");
        bool updated = storage_->setRecordIfBetter(
            playerId, "Map" + std::to_string(map) + "_Puntuation", points,
            "Map" + std::to_string(map) + "_Time", seconds, nowMs);
        return {{"updated", updated}};
    }
    // Sizes first, on the text as it came: nothing larger than the limit is decoded.
    if (replayBase64->size() > (settings_.maxReplayBytes + 2) / 3 * 4 + 4)
        throw ApiError(400, "replay_too_large",
                       "the replay is larger than the " + std::to_string(settings_.maxReplayBytes) +
                           " bytes the server checks");
    auto decoded = net::base64Decode(*replayBase64);
    if (!decoded) throw ApiError(400, "invalid_argument", "'replay' must be base64");
    const std::string& bytes = *decoded;
    // The limit on the text is slightly loose, so the decoded size is tested too. With
    // maxReplayBytes 1000 the text may have 1340 characters, enough for 1005 bytes.
    if (bytes.size() > settings_.maxReplayBytes)
        throw ApiError(400, "replay_too_large",
                       "the replay is larger than the " + std::to_string(settings_.maxReplayBytes) +
                           " bytes the server checks");
    std::string why;
    // Read whole (a few milliseconds at the size limit), so what waits for a worker is playable.
    auto head = Replay::decode(bytes, why, settings_.maxReplayFrames);
    if (!head) {
        // The error code depends on the decoder's wording: a message with "longer" or "larger" is
        // reported as replay_too_long. Rewording those messages in Replay::decode changes what
        // clients receive.
        bool tooLong =
            why.find("longer") != std::string::npos || why.find("larger") != std::string::npos;
        if (tooLong)
            why += " (the server checks at most " + std::to_string(settings_.maxReplayFrames) +
                   " frames)";
        throw ApiError(400, tooLong ? "replay_too_long" : "invalid_replay", why);
    }
    if (head->scene != sceneOf(map))
        throw ApiError(400, "invalid_replay",
                       "the replay is of '" + head->scene + "', not of map " + std::to_string(map));
    RunRecord r;
    r.playerId = playerId;
    r.map = map;
    r.points = points;
    r.seconds = seconds;
    // Stored as the base64 text that came in; check decodes it again before the run.
    r.replay = *replayBase64;
    r.receivedAtMs = nowMs;
    std::int64_t id = storage_->addRunRecord(r);
    // Handed to the workers once the caller's writes are durable: a worker reads it back.
    if (auto* scope = DeferredDurability::current(); scope && !scope->waitAll()) return {};
    // Not reached when waiting for durability fails: the caller then gets a null JSON value and
    // the id is not queued here.
    offer(id);
    return {{"updated", false}, {"pending", true}, {"recordId", id}};
}

// Queues an id for the workers, from submit or from the sweeper. Dropping an id here loses
// nothing, as its record is still pending in storage.
void RecordChecks::offer(std::int64_t id) {
    if (workers_.empty()) return;
    std::lock_guard lock(mutex_);
    // Covers ids in the queue and ids being checked, so a sweep that finds a record still pending
    // does not queue it twice.
    if (known_.count(id)) return;
    if (queue_.size() >= settings_.maxQueued) {
        overflowed_ = true;  // it waits in storage; the sweep brings it in
        return;
    }
    queue_.push_back(id);
    known_.insert(id);
    wake_.notify_one();
}

std::size_t RecordChecks::inMemory() const {
    std::lock_guard lock(mutex_);
    return known_.size();
}

// Takes one id at a time and checks it without holding the mutex, so a long verifier run blocks
// neither submit nor the other workers.
void RecordChecks::worker() {
    for (;;) {
        std::int64_t id = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            id = queue_.front();
            queue_.pop_front();
            // The queue has room again: whatever waits in storage may come in.
            if (overflowed_ && queue_.size() < settings_.maxQueued / 2 + 1) sweepWake_.notify_one();
        }
        // An exception leaving a thread function would end the whole process, so a failed check is
        // logged and the worker goes on.
        try {
            check(id);
        } catch (const std::exception& e) {
            log_(ServerLogLevel::Error, "records: checking record " + std::to_string(id) +
                                            " failed (" + e.what() + "); it stays pending");
        }
        std::lock_guard lock(mutex_);
        // Forgotten only after the check, whatever its result. A record that stayed pending can
        // therefore be queued again by a later sweep.
        known_.erase(id);
    }
}

// The first pass runs without waiting and picks up records left pending by an earlier run of the
// server. Later passes come after sweepSeconds, or sooner once an overflowed queue has drained to
// half.
void RecordChecks::sweeper() {
    std::unique_lock lock(mutex_);
    for (bool first = true; !stopping_; first = false) {
        if (!first)
            sweepWake_.wait_for(lock, std::chrono::seconds(settings_.sweepSeconds), [this] {
                return stopping_.load() ||
                       (overflowed_ && queue_.size() <= settings_.maxQueued / 2);
            });
        if (stopping_) return;
        // Cleared before storage is read, so an overflow during this pass sets it again and brings
        // another early sweep.
        overflowed_ = false;
        // The oldest pending records, past those already in memory.
        std::size_t want = settings_.maxQueued + known_.size();
        // offer locks this same mutex, so holding it here would deadlock; the storage query would
        // also hold up the workers.
        lock.unlock();
        std::vector<std::int64_t> ids;
        try {
            ids = storage_->pendingRunRecords(0, want);
        } catch (const std::exception& e) {
            log_(ServerLogLevel::Warning,
                 std::string("records: looking for pending records failed: ") + e.what());
        }
        for (std::int64_t id : ids) offer(id);
        lock.lock();
    }
}

VerifierRun RecordChecks::runChild(const std::string& replay, const std::atomic<bool>& stop) const {
    std::vector<std::string> argv = {settings_.verifier, "--max-frames",
                                     std::to_string(settings_.maxReplayFrames)};
    std::error_code ec;
    if (!tuningTable_.empty() && std::filesystem::exists(tuningTable_, ec))
        argv.insert(argv.end(), {"--tuning-table", tuningTable_.string()});
    return runVerifier(argv, replay, std::chrono::seconds(settings_.timeoutSeconds), stop);
}

// Returns an empty string when the replay proves the claim, otherwise the reason for refusal,
// which is stored and logged. Scene, tuning table and final state are tested before the numbers,
// since points from a different setup prove nothing.
std::string RecordChecks::judge(const RunRecord& r, const Json& a) {
    if (!a.is_object()) return "the verifier gave no answer";
    if (a.contains("error"))
        return "the replay cannot be played: " + a.value("error", std::string());
    auto num = [&](const char* k) {
        return a.contains(k) && a[k].is_number() ? a[k].get<double>() : -1.0;
    };
    if (a.value("scene", std::string()) != sceneOf(r.map)) return "the replay is of another map";
    if (!a.value("tuningMatches", false)) return "the run was played with another tuning table";
    // The two defaults differ on purpose: if both hashes are absent they compare unequal and the
    // record is refused.
    if (a.value("stateHash", std::string("?")) != a.value("recordedHash", std::string("!")))
        return "the replay does not end on the state it recorded";
    // Points must match exactly, while time is cut to whole seconds: a replay of 83.7 s supports a
    // claim of 83. A missing number reads as -1.
    double points = num("points"), seconds = num("seconds");
    if (points != static_cast<double>(r.points) ||
        std::floor(seconds) != static_cast<double>(r.seconds) || num("recordedPoints") != points)
        return "claimed " + std::to_string(r.points) + " points in " + std::to_string(r.seconds) +
               " s; the replay makes " + number(points) + " points in " +
               number(std::floor(seconds)) + " s";
    return {};
}

void RecordChecks::check(std::int64_t id) {
    auto r = storage_->findRunRecord(id);
    // The record may have been settled since its id was queued, for example by another server
    // instance on the same database.
    if (!r || r->state != RecordState::Pending) return;
    VerifierRun run = runner_(net::base64Decode(r->replay).value_or(std::string()), stopping_);
    const std::string who = "record " + std::to_string(id) + " of player " + r->playerId +
                            " on map " + std::to_string(r->map);
    std::string reason;
    // Failures of the server's own side, a stop or a verifier that cannot start, return and leave
    // the record pending. A timeout or crash counts against the replay and refuses it, so it is
    // not tried again on each sweep.
    switch (run.outcome) {
        case VerifierRun::Outcome::Stopped:
            return;  // the server stops: the next start checks it again
        case VerifierRun::Outcome::NotStarted:
            log_(ServerLogLevel::Error,
                 "records: the verifier cannot run (" + run.error + "); " + who + " stays pending");
            return;
        case VerifierRun::Outcome::TimedOut:
            reason = "the replay took longer than " + std::to_string(settings_.timeoutSeconds) +
                     " s to check";
            break;
        case VerifierRun::Outcome::Crashed:
            reason = "the verifier stopped on the replay";
            break;
        case VerifierRun::Outcome::Exited: {
            // Parsing with exceptions off marks bad output as discarded; it becomes null, which
            // judge refuses as no answer.
            Json answer = Json::parse(run.output, nullptr, false);
            reason = judge(*r, answer.is_discarded() ? Json() : answer);
            break;
        }
    }
    const std::int64_t now = clockMs_();
    if (!reason.empty()) {
        // The log line depends on the result, so a record that this call did not settle is not
        // reported as refused.
        if (storage_->settleRunRecord(id, RecordState::Refused, reason, now))
            log_(ServerLogLevel::Warning, "records: refused " + who + " (claimed " +
                                              std::to_string(r->points) + " points, " +
                                              std::to_string(r->seconds) + " s): " + reason);
        return;
    }
    // Applied as the record call applies it, at the time the run was received; then settled, so
    // a stop between the two checks it again and the second apply changes nothing.
    const std::string m = std::to_string(r->map);
    bool updated = storage_->setRecordIfBetter(r->playerId, "Map" + m + "_Puntuation", r->points,
                                               "Map" + m + "_Time", r->seconds, r->receivedAtMs);
    if (storage_->settleRunRecord(id, RecordState::Accepted, "", now))
        log_(ServerLogLevel::Info, "records: accepted " + who + " (" + std::to_string(r->points) +
                                       " points, " + std::to_string(r->seconds) + " s" +
                                       (updated ? "" : "; not above the stored record") + ")");
}

}  // namespace lapida::server
