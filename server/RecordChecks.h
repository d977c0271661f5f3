#pragma once
// Run records checked by replaying them. A record call stores the record with its replay as
// pending and answers at once; verifier workers (child processes of the game's simulation, at
// most one per core) play the replay back and accept the record only when it makes the points
// and time claimed, applying it to the statistics as the record call did before replays. The
// in-memory queue is bounded: past it, records wait in storage, where a sweep finds them again
// (also after a restart), so nothing acknowledged is lost.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/BackendServer.h"
#include "server/ServerSettings.h"
#include "server/Storage.h"
#include "server/VerifierProcess.h"

namespace lapida::server {

/// "lapida-verify" beside the running program, when it is there; else empty.
std::string verifierBesideProgram();

class RecordChecks {
  public:
    /// Runs the verifier on a replay's bytes (tests replace the child process).
    using Runner =
        std::function<VerifierRun(const std::string& replay, const std::atomic<bool>& stop)>;

    /// `tuningTable`: the table the server serves, which replays are played with.
    RecordChecks(std::shared_ptr<Storage> storage, RecordCheckSettings settings,
                 std::filesystem::path tuningTable, ServerLogSink log,
                 std::function<std::int64_t()> clockMs);
    ~RecordChecks();
    RecordChecks(const RecordChecks&) = delete;
    RecordChecks& operator=(const RecordChecks&) = delete;

    /// Starts the workers and the first sweep (records a past run left pending).
    void start(Runner runner = {});

    /// The record call: checks the replay's size and head (throws ApiError when it cannot be
    /// checked), stores the record pending and answers the function's result.
    nlohmann::json submit(const std::string& playerId, int map, std::int64_t points,
                          std::int64_t seconds, const std::string* replayBase64,
                          std::int64_t nowMs);

    /// What a verifier's answer means for `r`: empty when the record holds, else why not.
    static std::string judge(const RunRecord& r, const nlohmann::json& answer);

    /// Records queued in memory or being checked (for tests and the metrics).
    std::size_t inMemory() const;

  private:
    void offer(std::int64_t id);
    void worker();
    void sweeper();
    void check(std::int64_t id);
    VerifierRun runChild(const std::string& replay, const std::atomic<bool>& stop) const;

    std::shared_ptr<Storage> storage_;
    RecordCheckSettings settings_;
    std::filesystem::path tuningTable_;
    ServerLogSink log_;
    std::function<std::int64_t()> clockMs_;
    Runner runner_;

    mutable std::mutex mutex_;
    std::condition_variable wake_, sweepWake_;
    std::deque<std::int64_t> queue_;
    std::set<std::int64_t> known_;  // queued or being checked
    bool overflowed_ = false;       // a record was left in storage for the sweep
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
    std::thread sweeper_;
};

}  // namespace lapida::server
