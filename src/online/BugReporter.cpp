/*
 * Collects logged errors and exceptions, along with a crash left by an earlier run, and posts them
 * as JSON to a collector. OnLog() masks and appends a record, attachReplay() may add a run's
 * replay later, ErrorSender() posts a batch from the front of the list, and answered() removes the
 * batch, strips its replays or schedules another try. The list is mirrored to a file so unsent
 * records survive a restart. ids_ runs parallel to _logs.Logs in ascending order, and delayed
 * steps find their records by id, since positions shift as old ones are dropped.
 */
#include "online/BugReporter.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "core/RunReplaySource.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/CrashHandler.h"
#include "platform/log/SecretMask.h"
#include "platform/net/Base64.h"
#include "platform/services/OnlineServices.h"
#include "platform/settings/AtomicFile.h"
#include "platform/settings/Settings.h"
#include "profile/DatosJugador.h"

namespace lapida {

BugReporter* BugReporter::bugReporter = nullptr;

namespace {

constexpr double kSaveEverySeconds = 0.5;  // an error every frame must not mean a write every frame

nlohmann::ordered_json recordJson(const BugReporter::LogStruct& r) {
    nlohmann::ordered_json j;
    j["Version"] = r.Version;
    j["UserId"] = r.UserId;
    j["Type"] = r.Type;
    j["Message"] = r.Message;
    j["StackTrace"] = r.StackTrace;
    j["Date"] = r.Date;
    if (!r.Replay.empty()) j["Replay"] = r.Replay;
    if (!r.ReplayNote.empty()) j["ReplayNote"] = r.ReplayNote;
    return j;
}

std::string dump(const nlohmann::ordered_json& j) {
    // Invalid UTF-8 in a message is replaced, never a reason to lose the record.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 4xx answers other than a time-out or a rate limit refuse the records themselves: sending them
// again would be refused again and hold every later record back.
bool refusedForGood(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

std::string kib(std::size_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

// What a refusal said, for the note of a record sent again without its replay.
std::string refusalText(const net::HttpResponse& r) {
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object() &&
        j["error"].contains("message") && j["error"]["message"].is_string())
        return BugReporter::firstChars(j["error"]["message"].get<std::string>(), 200);
    return "HTTP " + std::to_string(r.status);
}

}  // namespace

std::string BugReporter::dateText(std::int64_t utcSeconds) {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[48];
    // The time is UTC and the hour is not padded: 0 seconds gives 01/01/1970 0:00:00.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string BugReporter::serialize(const LogList& list) {
    nlohmann::ordered_json logs = nlohmann::ordered_json::array();
    for (const auto& r : list.Logs) logs.push_back(recordJson(r));
    nlohmann::ordered_json body;
    body["Logs"] = std::move(logs);
    return dump(body);
}

std::string BugReporter::firstChars(const std::string& s, std::size_t chars) {
    std::size_t i = 0, n = 0;
    while (i < s.size() && n < chars) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the character, so the cut does not fall inside a
        // well-formed one: for "año" and 2 characters, i goes 0, 1, 3 and the result is "añ". A
        // stray byte counts as one character, and the min() keeps a sequence broken off at the end
        // from overrunning the string.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i = std::min(s.size(), i + len);
        ++n;
    }
    return s.substr(0, i);
}

void BugReporter::awake() {
    if (bugReporter && bugReporter != this) {
        // The reporter stays single: a second one (a scene holding one loaded again) goes.
        Engine::get().destroy(&gameObject());
        return;
    }
    bugReporter = this;
    // Marks the surviving instance; onDestroy() of a duplicate returns early without it, so it
    // neither removes the listener nor saves over the pending file.
    primary_ = true;
    Engine::get().dontDestroyOnLoad(&gameObject());
    _version = Application::version();
    // The name as it is now; a later change or a profile loaded later is not seen.
    DatosJugador* dj = DatosJugador::Dj ? DatosJugador::Dj : Engine::get().findObjectOfType<DatosJugador>(true);
    _userId = dj ? dj->username : "desconocido";
    CrashHandler::setContext(_version, _userId);

    if (endpoint_.empty()) endpoint_ = Settings::shared().getString(kEndpointSetting);
    if (endpoint_.empty())
        if (auto* online = services::OnlineServices::get()) endpoint_ = online->endpoints().bugReports;

    pendingFile_ = Application::dataDir() / kPendingFileName;
    // Comes before the crash record is appended: loadPending() ends by clearing dirty_, so a
    // record added earlier would not be marked for saving, and older records belong at the front.
    loadPending();
    if (auto crash = CrashHandler::take(Application::dataDir() / kCrashFileName)) {
        // Masked before it is cut, because a cut through the middle of a secret could leave a
        // piece the mask no longer recognises.
        append({crash->version, crash->userId, "Exception", SecretMask::mask(crash->message),
                firstChars(SecretMask::mask(crash->stackTrace), kStackTraceChars), dateText(crash->utcSeconds)});
    }
    listener_ = Log::addListener(
        [this](const std::string& m, const std::string& trace, LogKind kind) { OnLog(m, trace, kind); });
}

void BugReporter::onDestroy() {
    if (!primary_) return;
    // Without this the log would go on calling a destroyed object. alive_ does the same job for
    // replies still under way, whose callbacks hold only a weak pointer to it.
    Log::removeListener(listener_);
    *alive_ = false;
    if (dirty_) savePending();
    if (bugReporter == this) bugReporter = nullptr;
}

void BugReporter::OnLog(const std::string& condition, const std::string& stackTrace, LogKind type) {
    // The reporter's own messages are logged as info or warning, so this filter also keeps its
    // failures from being reported in a loop.
    if (type != LogKind::Error && type != LogKind::Exception) return;
    LogStruct record{_version,
                     _userId,
                     logKindName(type),
                     SecretMask::mask(condition),
                     firstChars(SecretMask::mask(stackTrace), kStackTraceChars),
                     dateText(Application::utcNowSeconds())};
    bool withReplay = wantsRunReplay(record);
    append(std::move(record));
    if (withReplay) {
        std::uint64_t id = ids_.back();
        Engine* e = Engine::tryGet();
        // The wait is registered before the replay is requested: attachReplay() ignores ids that
        // are not waiting, so an answer given at once would otherwise be lost.
        awaiting_[id] = e ? e->unscaledTime() : 0;
        std::weak_ptr<bool> alive = alive_;
        RunReplaySource::active->requestReplay([this, alive, id](const std::string& replay) {
            auto a = alive.lock();
            if (!a || !*a) return;
            attachReplay(id, replay, "the run's replay could not be taken");
        });
    }
    if (!inFlight_ && retryIn() <= 0) ErrorSender();
}

// Returns true only when a source is active and recording, which OnLog() relies on when it
// requests the replay. A fault is recognised by type and message joined by a separator; the size
// test comes first, so a full set refuses new faults without growing.
bool BugReporter::wantsRunReplay(LogStruct& record) {
    RunReplaySource* source = RunReplaySource::active;
    std::uint64_t run = source ? source->recordingRun() : 0;
    if (run == 0) return false;  // outside a run there is nothing to replay
    if (run != replayRun_) {
        replayRun_ = run;
        replayMessages_.clear();
    }
    // One replay per fault of a run: an error logged every frame must not mean a replay each.
    if (replayMessages_.size() >= kReplaysPerRun ||
        !replayMessages_.insert(record.Type + '\x1f' + record.Message).second) {
        record.ReplayNote = "the run's replay went with an earlier report of the run";
        return false;
    }
    return true;
}

void BugReporter::attachReplay(std::uint64_t id, const std::string& replay,
                               const std::string& noteWhenNone) {
    if (awaiting_.erase(id) == 0) return;  // given up on already
    auto at = std::find(ids_.begin(), ids_.end(), id);
    if (at == ids_.end()) return;  // dropped while it waited
    LogStruct& r = _logs.Logs[static_cast<std::size_t>(at - ids_.begin())];
    if (replay.empty()) {
        r.ReplayNote = noteWhenNone;
    } else if (replay.size() > kMaxReplayBytes) {
        r.ReplayNote = "the run's replay (" + kib(replay.size()) + ") is over the " +
                       kib(kMaxReplayBytes) + " a report carries";
    } else {
        r.Replay = net::base64Encode(replay);
    }
    // The replays waiting on the device stay within their budget: the oldest give way.
    std::size_t total = 0;
    for (const auto& l : _logs.Logs) total += l.Replay.size();
    for (auto& l : _logs.Logs) {
        // Replays are stored as base64, so the budget is converted to its encoded length: 300 raw
        // bytes take 400 characters. The list runs oldest first, which decides who loses a replay.
        if (total <= net::base64Length(kMaxPendingReplayBytes)) break;
        if (l.Replay.empty()) continue;
        total -= l.Replay.size();
        l.Replay.clear();
        l.ReplayNote =
            "the run's replay was dropped to keep the reports waiting on the device small";
    }
    dirty_ = true;
    if (!inFlight_ && retryIn() <= 0) ErrorSender();
}

// Returns false when there was nothing to strip; answered() then gives the records up, so those
// refused even without replays are not posted again.
bool BugReporter::stripReplays(std::uint64_t until, const std::string& why) {
    bool any = false;
    for (std::size_t i = 0; i < ids_.size() && ids_[i] <= until; ++i) {
        LogStruct& r = _logs.Logs[i];
        if (r.Replay.empty()) continue;
        r.Replay.clear();
        r.ReplayNote = "the collector refused the report with its replay: " + why;
        any = true;
    }
    if (any) dirty_ = true;
    return any;
}

void BugReporter::SendError() {
    nextAttemptAt_ = 0;
    if (!inFlight_) ErrorSender();
}

double BugReporter::retryIn() const {
    Engine* e = Engine::tryGet();
    double now = e ? e->unscaledTime() : 0;
    return std::max(0.0, nextAttemptAt_ - now);
}

void BugReporter::append(LogStruct record) {
    _logs.Logs.push_back(std::move(record));
    ids_.push_back(nextId_++);
    // Both lists are trimmed together to keep positions matched, and the wait for a replay is
    // cancelled with the record. The count in dropped_ later goes to the collector as a notice.
    while (_logs.Logs.size() > kMaxRecords) {
        awaiting_.erase(ids_.front());
        _logs.Logs.erase(_logs.Logs.begin());
        ids_.erase(ids_.begin());
        ++dropped_;
    }
    dirty_ = true;
}

BugReporter::LogStruct BugReporter::droppedNotice() const {
    return {_version, _userId, "Error",
            "BugReporter: " + std::to_string(dropped_) +
                " records were dropped while the collector could not be reached (the list keeps " +
                std::to_string(kMaxRecords) + ")",
            "", dateText(Application::utcNowSeconds())};
}

void BugReporter::update() {
    Engine& e = Engine::get();
    if (!awaiting_.empty()) {
        // The ids are gathered first since attachReplay() erases from awaiting_, which would break
        // a loop still running over it.
        std::vector<std::uint64_t> late;
        for (const auto& [id, askedAt] : awaiting_)
            if (e.unscaledTime() - askedAt >= kReplayWaitSeconds) late.push_back(id);
        for (std::uint64_t id : late) attachReplay(id, {}, "the run's replay did not come in time");
    }
    if (dirty_ && e.unscaledTime() - lastSave_ >= kSaveEverySeconds) savePending();
    if (!inFlight_ && (!_logs.Logs.empty() || dropped_ > 0) && retryIn() <= 0) ErrorSender();
}

void BugReporter::ErrorSender() {
    if (inFlight_ || endpoint_.empty() || (_logs.Logs.empty() && dropped_ == 0)) return;
    // As many records as fit one post, oldest first; the rest go in the next post.
    nlohmann::ordered_json logs = nlohmann::ordered_json::array();
    std::size_t bytes = 16, carried = 0;
    for (; carried < _logs.Logs.size(); ++carried) {
        if (awaiting_.count(ids_[carried]))
            break;  // it goes, in its place, once its replay is there
        nlohmann::ordered_json r = recordJson(_logs.Logs[carried]);
        std::size_t size = dump(r).size() + 1;
        // The first record is taken whatever its size, or one over the limit would block the
        // queue. With a limit of 100 and records of 60 and 50 bytes, bytes goes from 16 to 77, and
        // the second would make it 128, so it waits.
        if (carried > 0 && bytes + size > kMaxPostBytes) break;
        bytes += size;
        logs.push_back(std::move(r));
    }
    if (carried == 0 && dropped_ == 0) return;
    carriedRecords_ = carried;
    carriedUntil_ = carried > 0 ? ids_[carried - 1] : 0;
    carriedDropped_ = dropped_;
    if (dropped_ > 0) logs.push_back(recordJson(droppedNotice()));
    nlohmann::ordered_json body;
    body["Logs"] = std::move(logs);

    net::HttpRequest request;
    request.method = "POST";
    request.url = endpoint_;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = dump(body);
    request.timeoutSeconds = kTimeoutSeconds;
    request.maxRedirects = kMaxRedirects;
    // Set before sending, so that a reply delivered inside send() finds it set and can clear it.
    inFlight_ = true;
    std::weak_ptr<bool> alive = alive_;
    net::HttpClient::shared().send(std::move(request), [this, alive](const net::HttpResponse& r) {
        auto a = alive.lock();
        if (!a || !*a) return;
        answered(r);
    });
}

void BugReporter::answered(const net::HttpResponse& r) {
    inFlight_ = false;
    Engine* e = Engine::tryGet();
    double now = e ? e->unscaledTime() : 0;
    bool ok = r.ok();
    // A replay must not cost its report: a refused post goes again at once without replays.
    if (!ok && !r.networkError && refusedForGood(r.status) &&
        stripReplays(carriedUntil_, refusalText(r))) {
        Log::info("BugReporter: the collector refused a post with replays (HTTP " +
                  std::to_string(r.status) + "); its records go again without them");
        nextAttemptAt_ = 0;
        return;
    }
    if (!ok && !r.networkError && refusedForGood(r.status)) {
        Log::warning("BugReporter: the collector refused " + std::to_string(carriedRecords_) + " records (HTTP " +
                     std::to_string(r.status) + "); they are counted as dropped");
    }
    if (ok || (!r.networkError && refusedForGood(r.status))) {
        // Exactly the records this post carried; those logged while it was on the way stay.
        std::size_t n = 0;
        while (n < ids_.size() && ids_[n] <= carriedUntil_) ++n;
        // Suppose a post carried ids 5 to 7, record 5 was then dropped for space and 8 was logged:
        // n is 2, and 8 stays. Removing a fixed three would have taken 8 as well.
        _logs.Logs.erase(_logs.Logs.begin(), _logs.Logs.begin() + static_cast<std::ptrdiff_t>(n));
        ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(n));
        dirty_ = true;
        if (ok) {
            Log::info("Enviado con exito: " + r.body);
            sent_ += n + (carriedDropped_ > 0 ? 1 : 0);
            // Only the drops this post announced are taken off: with 3 announced and 2 more since,
            // 5 - 3 = 2 wait for the next notice. The min() keeps the count from going below zero.
            dropped_ -= std::min(dropped_, carriedDropped_);
        } else {
            dropped_ += n;
        }
        backoff_.succeeded();
        nextAttemptAt_ = 0;
        return;
    }
    Log::info("Error, puede que no tenga red");
    // Nothing is removed on this path, so the same records are tried again after the wait. The
    // collector's own Retry-After is passed on only for 429 and 503.
    std::string retryAfter = (r.status == 429 || r.status == 503) ? r.header("retry-after") : std::string();
    nextAttemptAt_ = now + backoff_.failed(retryAfter);
}

void BugReporter::loadPending() {
    auto content = readWholeFile(pendingFile_);
    if (!content) return;
    try {
        nlohmann::json j = nlohmann::json::parse(*content);
        if (auto it = j.find("Logs"); it != j.end() && it->is_array())
            for (const auto& r : *it)
                if (r.is_object())
                    append({text(r, "Version"), text(r, "UserId"), text(r, "Type"),
                            text(r, "Message"), text(r, "StackTrace"), text(r, "Date"),
                            text(r, "Replay"), text(r, "ReplayNote")});
        if (auto it = j.find("dropped"); it != j.end() && it->is_number_unsigned())
            dropped_ += it->get<std::size_t>();
    } catch (const std::exception& ex) {
        std::error_code ec;
        // A file that cannot be parsed is moved aside so the next save does not overwrite it; a
        // failed rename is ignored through ec.
        std::filesystem::rename(pendingFile_, pendingFile_.string() + ".corrupt", ec);
        Log::warning(std::string("BugReporter: the pending reports file could not be read and was set aside: ") +
                     ex.what());
    }
    dirty_ = false;
}

void BugReporter::savePending() {
    Engine* e = Engine::tryGet();
    lastSave_ = e ? e->unscaledTime() : 0;
    dirty_ = false;
    if (pendingFile_.empty()) return;
    std::string error;
    // With nothing to keep, the file is removed, so the next start does not load records already
    // sent.
    if (_logs.Logs.empty() && dropped_ == 0) {
        std::error_code ec;
        std::filesystem::remove(pendingFile_, ec);
        return;
    }
    nlohmann::ordered_json j;
    j["Logs"] = nlohmann::ordered_json::array();
    for (const auto& r : _logs.Logs) j["Logs"].push_back(recordJson(r));
    // Kept with the records so the notice of dropped ones survives a restart.
    j["dropped"] = dropped_;
    if (!writeFileAtomically(pendingFile_, dump(j), &error))
        Log::warning("BugReporter: the pending reports could not be kept: " + error);
}

}  // namespace lapida
