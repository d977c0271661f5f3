/*
 * Turns each backend call into an HTTP request and its answer into a typed result or a
 * BackendError. The public methods build a JSON body and a converter, then pass both to the shared
 * State, whose `send` adds the session ticket and whose `answer` sorts the outcome. An expired
 * session goes through `renew`, which logs in again and lets the waiting calls repeat. A login
 * must succeed first, because session calls without a ticket are refused before anything is sent.
 */
#include "platform/services/BackendClient.h"

#include "platform/engine/MainThread.h"
#include "platform/log/SecretMask.h"

namespace lapida::services {

using Json = nlohmann::json;

namespace {

// Limits how much of an answer's body goes into a report, so a large error page does not fill the
// log.
constexpr std::size_t kReportBodyChars = 2000;

// Builds the error for a request that did not succeed. The backend's own code and message are used
// when the body carries an "error" object; otherwise they come from the status, so a 502 with an
// HTML body gives code "http_502" and message "the backend answered HTTP 502".
BackendError makeError(const std::string& method, const std::string& path,
                       const std::string& baseUrl, const net::HttpResponse& r) {
    BackendError e;
    std::string detail;
    if (r.networkError) {
        e.networkFailure = true;
        e.code = "network_error";
        e.message = "no answer from the backend: " + r.error;
        detail = "no answer (" + r.error + ")";
    } else {
        e.httpStatus = static_cast<int>(r.status);
        e.retryAfter = r.header("retry-after");
        // Parsing without exceptions yields a discarded value for text that is not JSON, which
        // fails the object test and leads to the fallbacks below.
        Json body = Json::parse(r.body, nullptr, false);
        if (body.is_object() && body.contains("error") && body["error"].is_object()) {
            e.code = body["error"].value("code", "");
            e.message = body["error"].value("message", "");
        }
        if (e.code.empty()) e.code = "http_" + std::to_string(r.status);
        if (e.message.empty()) e.message = "the backend answered HTTP " + std::to_string(r.status);
        detail = "HTTP " + std::to_string(r.status) + " " + e.code + ": " + e.message;
    }
    // Never the request: it may hold the install secret or a server auth code.
    e.report = method + " " + path + " failed: " + detail + "\nBackend: " + baseUrl;
    if (!r.networkError && !r.body.empty())
        e.report += "\nAnswer: " + r.body.substr(0, kReportBodyChars);
    return e;
}

// An error found by the client itself: `httpStatus` stays 0 and `networkFailure` stays false, so
// only `code` tells it apart from a call that got no answer.
BackendError localError(const std::string& method, const std::string& path, const std::string& code,
                        const std::string& message) {
    BackendError e;
    e.code = code;
    e.message = message;
    e.report = method + " " + path + " failed: " + code + ": " + message;
    return e;
}

// Converts an answer; a shape the client does not expect is an error, not a crash.
template <class T, class Convert>
std::function<void(const Json&)> deliverAs(Convert convert, ResultHandler<T> onResult,
                                           ErrorHandler onError, std::string what) {
    return [convert, onResult = std::move(onResult), onError = std::move(onError),
            what](const Json& j) {
        T value;
        try {
            value = convert(j);
        } catch (const Json::exception& e) {
            if (onError)
                onError(localError("", what, "malformed_answer",
                                   std::string("unexpected answer: ") + e.what()));
            return;
        }
        // Called outside the try, so a JSON exception thrown by the caller's own handler is not
        // mistaken for a malformed answer.
        if (onResult) onResult(value);
    };
}

// The player id and ticket are required and throw when missing; `newlyCreated` counts as false
// when left out.
LoginResult toLogin(const Json& j) {
    return {j.at("playerId").get<std::string>(), j.at("sessionTicket").get<std::string>(),
            j.value("newlyCreated", false)};
}

// A missing display name becomes empty, but an entry without its id, position or value throws, and
// the caller then gets an error instead of a partial board.
LeaderboardResult toLeaderboard(const Json& j) {
    LeaderboardResult r;
    for (const auto& e : j.at("leaderboard")) {
        r.leaderboard.push_back({e.value("displayName", std::string()),
                                 e.at("playerId").get<std::string>(), e.at("position").get<int>(),
                                 e.at("statValue").get<int>()});
    }
    return r;
}

Empty toEmpty(const Json&) {
    return {};
}

}  // namespace

// Everything the calls share. It is held by shared pointer because each request's callback keeps
// its own reference: the BackendClient can be destroyed with calls in flight, and their answers
// still find valid state.
struct BackendClient::State : std::enable_shared_from_this<State> {
    std::string baseUrl;
    std::string titleId;
    net::HttpClient* http = nullptr;
    double timeoutSeconds = 15;
    AuthCodeSource authCodeSource;

    // Empty until a login succeeds, then replaced by each later login or renewal. A failed renewal
    // leaves the old ticket in place.
    std::string ticket;
    std::string playerId;
    // How the last login was made, to renew an expired session the same way.
    enum class Way { None, Device, Google } way = Way::None;
    // Kept from the last device login so a renewal can send them again. A Google login stores no
    // code here, since renewal asks `authCodeSource` for a new one.
    std::string deviceId, installSecret;

    // At most one renewal login runs at a time. Calls that find the session expired meanwhile
    // queue in `waitingForRenewal` and share its outcome.
    bool renewing = false;
    std::vector<std::function<void(bool)>> waitingForRenewal;

    using OnJson = std::function<void(const Json&)>;

    void fail(ErrorHandler onError, BackendError e) {
        // Refusals found before sending still arrive later, like any answer.
        postToMainThread([onError = std::move(onError), e = std::move(e)] {
            if (onError) onError(e);
        });
    }

    // Sends one request. `mayRenew` is false only on the repeat after a renewal, which limits a
    // call to one repeat: if the new ticket is refused too, the caller gets that error.
    void send(const std::string& method, const std::string& path, const Json& body,
              bool withSession, OnJson onJson, ErrorHandler onError, bool mayRenew = true) {
        if (withSession && ticket.empty()) {
            fail(std::move(onError),
                 localError(method, path, "not_logged_in", "log in before calling the backend"));
            return;
        }
        net::HttpRequest req;
        req.method = method;
        req.url = baseUrl + path;
        req.timeoutSeconds = timeoutSeconds;
        req.maxRedirects =
            0;  // the API does not redirect; a redirect must not carry the ticket elsewhere
        req.headers.emplace_back("Accept", "application/json");
        if (method == "POST") {
            req.headers.emplace_back("Content-Type", "application/json");
            req.body = body.dump();
        }
        // The ticket this request carries is remembered with it, so that `answer` can tell whether
        // the session has changed since it was sent.
        std::string used = withSession ? ticket : std::string();
        if (withSession) req.headers.emplace_back("Authorization", "Bearer " + used);
        auto self = shared_from_this();
        http->send(std::move(req), [self, method, path, body, withSession, used, mayRenew,
                                    onJson = std::move(onJson), onError = std::move(onError)](
                                       const net::HttpResponse& r) mutable {
            self->answer(method, path, body, withSession, used, mayRenew, std::move(onJson),
                         std::move(onError), r);
        });
    }

    // Ends a call in one of three ways: a JSON object goes to `onJson`, an expired session leads
    // to a renewal and a repeat, and anything else becomes an error. A successful status with a
    // body that is not a JSON object also counts as an error.
    void answer(const std::string& method, const std::string& path, const Json& body,
                bool withSession, const std::string& used, bool mayRenew, OnJson onJson,
                ErrorHandler onError, const net::HttpResponse& r) {
        if (r.ok()) {
            Json j = Json::parse(r.body, nullptr, false);
            if (!j.is_object()) {
                if (onError)
                    onError(localError(method, path, "malformed_answer",
                                       "the backend's answer is not JSON"));
                return;
            }
            onJson(j);
            return;
        }
        BackendError e = makeError(method, path, baseUrl, r);
        // Both the status and the code must match. A 401 with another code is passed to the
        // caller, since logging in again is only the answer to a session that has ended.
        bool expired =
            e.httpStatus == 401 && (e.code == "session_expired" || e.code == "invalid_session");
        if (withSession && expired && mayRenew) {
            auto self = shared_from_this();
            // The repeat goes through `send` and so picks up the ticket current at that moment.
            // When renewal fails, the caller receives the original session error, not the error of
            // the renewal login.
            auto retry = [self, method, path, body, onJson, onError, e](bool renewed) mutable {
                if (!renewed) {
                    if (onError) onError(e);
                    return;
                }
                self->send(method, path, body, true, std::move(onJson), std::move(onError), false);
            };
            // Say calls A and B both left with ticket T1 and A's renewal has stored T2. If B's 401
            // arrives now, T2 differs from T1 and B repeats at once. Had it arrived during the
            // renewal, the ticket would still be T1 and B would join the queue.
            if (!ticket.empty() && ticket != used) {
                retry(true);  // another call already renewed the session
            } else {
                renew(std::move(retry));
            }
            return;
        }
        if (onError) onError(e);
    }

    // Queues `done` and starts a login unless one is already running. Every path below must end in
    // `finish`, because until then `renewing` stays true and the queued calls wait.
    void renew(std::function<void(bool)> done) {
        waitingForRenewal.push_back(std::move(done));
        if (renewing) return;
        renewing = true;
        auto self = shared_from_this();
        auto finish = [self](bool ok) {
            // The flag is reset and the list moved out before any callback runs, so a callback
            // that starts another renewal gets a new queue and does not alter the one being
            // walked.
            self->renewing = false;
            auto waiting = std::move(self->waitingForRenewal);
            self->waitingForRenewal.clear();
            for (auto& w : waiting) w(ok);
        };
        auto onLogin = [self, finish](const Json& j) {
            try {
                // Throws on a missing field before anything is assigned, so a bad answer leaves
                // the previous ticket and player as they were.
                LoginResult l = toLogin(j);
                self->ticket = l.sessionTicket;
                SecretMask::remember(l.sessionTicket);
                self->playerId = l.playerId;
            } catch (const Json::exception&) {
                finish(false);
                return;
            }
            finish(true);
        };
        auto onFail = [finish](const BackendError&) { finish(false); };
        // Renewal logins ask for no account creation, so an unknown device fails here instead of
        // starting a new, empty account. They are sent without a session, which also keeps a
        // refused login from triggering another renewal.
        if (way == Way::Device) {
            send("POST", "/v1/login/device",
                 {{"deviceId", deviceId},
                  {"installSecret", installSecret},
                  {"createAccount", false}},
                 false, onLogin, onFail);
        } else if (way == Way::Google && authCodeSource) {
            authCodeSource([self, onLogin, onFail, finish](std::optional<std::string> code) {
                // No code, or an empty one, ends the renewal as failed without contacting the
                // backend.
                if (!code || code->empty()) {
                    finish(false);
                    return;
                }
                self->send("POST", "/v1/login/google",
                           {{"titleId", self->titleId},
                            {"serverAuthCode", *code},
                            {"createAccount", false}},
                           false, onLogin, onFail);
            });
        } else {
            // Without a code source a Google session cannot be renewed. The failure is posted, not
            // called directly, so the waiting calls still hear of it later.
            postToMainThread([finish] { finish(false); });
        }
    }

    // Runs a login the player asked for. The session is stored inside the converter, which runs
    // before `onResult`, so that handler can already make session calls. A failed login changes
    // nothing, and an earlier session stays in use.
    void login(const std::string& path, const Json& body, Way how,
               ResultHandler<LoginResult> onResult, ErrorHandler onError) {
        auto self = shared_from_this();
        send("POST", path, body, false,
             deliverAs<LoginResult>(
                 [self, how, body](const Json& j) {
                     LoginResult l = toLogin(j);
                     self->ticket = l.sessionTicket;
                     SecretMask::remember(l.sessionTicket);
                     self->playerId = l.playerId;
                     self->way = how;
                     if (how == Way::Device) {
                         // Read from this login's own copy of the body, so a device login's body
                         // must contain both keys. They are stored only after success, so refused
                         // credentials are never used for a renewal.
                         self->deviceId = body["deviceId"];
                         self->installSecret = body["installSecret"];
                     }
                     return l;
                 },
                 std::move(onResult), onError, path),
             onError);
    }
};

BackendClient::BackendClient(std::string baseUrl, net::HttpClient* http)
    : s_(std::make_shared<State>()) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    s_->baseUrl = std::move(baseUrl);
    s_->http = http ? http : &net::HttpClient::shared();
}

// Gives up only this object's share of the State. Nothing is cancelled, so handlers of calls in
// flight can still run afterwards and must not rely on this client.
BackendClient::~BackendClient() = default;

const std::string& BackendClient::baseUrl() const {
    return s_->baseUrl;
}
const std::string& BackendClient::titleId() const {
    return s_->titleId;
}
void BackendClient::setTitleId(std::string titleId) {
    s_->titleId = std::move(titleId);
}
// Copied into each request as it is sent, so a change affects later calls, including repeats, but
// not those in flight.
void BackendClient::setTimeoutSeconds(double seconds) {
    s_->timeoutSeconds = seconds;
}
void BackendClient::setAuthCodeSource(AuthCodeSource source) {
    s_->authCodeSource = std::move(source);
}
// Tells whether a ticket is held, not whether the backend still accepts it; expiry is noticed only
// when a call is refused.
bool BackendClient::loggedIn() const {
    return !s_->ticket.empty();
}
const std::string& BackendClient::playerId() const {
    return s_->playerId;
}

void BackendClient::loginWithDevice(const std::string& deviceId, const std::string& installSecret,
                                    bool createAccount, ResultHandler<LoginResult> onResult,
                                    ErrorHandler onError) {
    s_->login("/v1/login/device",
              {{"deviceId", deviceId},
               {"installSecret", installSecret},
               {"createAccount", createAccount}},
              State::Way::Device, std::move(onResult), std::move(onError));
}

void BackendClient::loginWithGoogle(const std::string& titleId, const std::string& serverAuthCode,
                                    bool createAccount, ResultHandler<LoginResult> onResult,
                                    ErrorHandler onError) {
    // Remembered even before the login succeeds, because a renewal sends the stored title id. An
    // empty argument keeps the one already set.
    if (!titleId.empty()) s_->titleId = titleId;
    s_->login("/v1/login/google",
              {{"titleId", titleId},
               {"serverAuthCode", serverAuthCode},
               {"createAccount", createAccount}},
              State::Way::Google, std::move(onResult), std::move(onError));
}

// Like the session calls below, this gives `onError` to two places: the converter uses its copy
// for an answer of the wrong shape, `send` uses the other for everything else. Each call reaches
// only one of them.
void BackendClient::linkGoogle(const std::string& serverAuthCode, ResultHandler<Empty> onResult,
                               ErrorHandler onError) {
    s_->send("POST", "/v1/account/link-google", {{"serverAuthCode", serverAuthCode}}, true,
             deliverAs<Empty>(toEmpty, std::move(onResult), onError, "/v1/account/link-google"),
             onError);
}

// An explicit empty object is passed because POST bodies are written out as they are, and a
// default Json would be sent as "null".
void BackendClient::unlinkGoogle(ResultHandler<Empty> onResult, ErrorHandler onError) {
    s_->send("POST", "/v1/account/unlink-google", Json::object(), true,
             deliverAs<Empty>(toEmpty, std::move(onResult), onError, "/v1/account/unlink-google"),
             onError);
}

void BackendClient::getAccountInfo(ResultHandler<AccountInfo> onResult, ErrorHandler onError) {
    auto convert = [](const Json& j) {
        AccountInfo a;
        a.playerId = j.at("playerId").get<std::string>();
        a.googleLinked = j.value("googleLinked", false);
        // A missing or null name leaves the field absent, while "" is kept as an empty string, so
        // callers can tell the two apart.
        if (auto it = j.find("titleDisplayName"); it != j.end() && it->is_string())
            a.titleDisplayName = it->get<std::string>();
        return a;
    };
    // The empty Json only fills the parameter; `send` writes a body for POST alone.
    s_->send("GET", "/v1/account", Json(), true,
             deliverAs<AccountInfo>(convert, std::move(onResult), onError, "/v1/account"), onError);
}

void BackendClient::getUserData(const std::string& playerId, ResultHandler<UserDataResult> onResult,
                                ErrorHandler onError) {
    auto convert = [](const Json& j) {
        UserDataResult r;
        // An answer without a "data" object leaves `data` absent, whereas "data": {} gives a
        // present but empty map. A record lacking a string "value" throws and turns the whole
        // answer into an error.
        if (auto it = j.find("data"); it != j.end() && it->is_object()) {
            r.data.emplace();
            for (auto kv = it->begin(); kv != it->end(); ++kv) {
                (*r.data)[kv.key()] = UserDataRecord{kv->at("value").get<std::string>()};
            }
        }
        return r;
    };
    Json body = Json::object();
    // An empty id is left out of the request instead of being sent as "".
    if (!playerId.empty()) body["playerId"] = playerId;
    s_->send("POST", "/v1/user-data/get", body, true,
             deliverAs<UserDataResult>(convert, std::move(onResult), onError, "/v1/user-data/get"),
             onError);
}

// Only the given pairs are sent, nested under "data"; an empty map still makes a call, with an
// empty object.
void BackendClient::updateUserData(const std::map<std::string, std::string>& data,
                                   ResultHandler<Empty> onResult, ErrorHandler onError) {
    Json d = Json::object();
    for (const auto& [k, v] : data) d[k] = v;
    s_->send("POST", "/v1/user-data/update", {{"data", d}}, true,
             deliverAs<Empty>(toEmpty, std::move(onResult), onError, "/v1/user-data/update"),
             onError);
}

// The "statistics" list must be present, though it may be empty; an entry without a name or value
// fails the whole result.
void BackendClient::getStatistics(ResultHandler<StatisticsResult> onResult, ErrorHandler onError) {
    auto convert = [](const Json& j) {
        StatisticsResult r;
        for (const auto& s : j.at("statistics"))
            r.statistics.push_back({s.at("name").get<std::string>(), s.at("value").get<int>()});
        return r;
    };
    s_->send("GET", "/v1/statistics", Json(), true,
             deliverAs<StatisticsResult>(convert, std::move(onResult), onError, "/v1/statistics"),
             onError);
}

void BackendClient::updateDisplayName(const std::string& displayName,
                                      ResultHandler<DisplayNameResult> onResult,
                                      ErrorHandler onError) {
    auto convert = [](const Json& j) {
        return DisplayNameResult{j.at("displayName").get<std::string>()};
    };
    s_->send("POST", "/v1/account/display-name", {{"displayName", displayName}}, true,
             deliverAs<DisplayNameResult>(convert, std::move(onResult), onError,
                                          "/v1/account/display-name"),
             onError);
}

// A null `parameter` is sent as {}, so the function receives an object when the caller has nothing
// to pass. In the answer, a missing "result" likewise becomes {} and a missing name becomes empty.
void BackendClient::executeFunction(const std::string& functionName,
                                    const nlohmann::json& parameter, bool generatePlayStreamEvent,
                                    ResultHandler<FunctionResult> onResult, ErrorHandler onError) {
    auto convert = [](const Json& j) {
        return FunctionResult{j.value("functionName", std::string()),
                              j.value("result", Json::object())};
    };
    s_->send(
        "POST", "/v1/functions/execute",
        {{"functionName", functionName},
         {"functionParameter", parameter.is_null() ? Json::object() : parameter},
         {"generatePlayStreamEvent", generatePlayStreamEvent}},
        true,
        deliverAs<FunctionResult>(convert, std::move(onResult), onError, "/v1/functions/execute"),
        onError);
}

// The count and start position are forwarded as given, with no range check here; the entries go
// through the same converter as the board around a player.
void BackendClient::getLeaderboard(const std::string& statisticName, int maxResultsCount,
                                   int startPosition, ResultHandler<LeaderboardResult> onResult,
                                   ErrorHandler onError) {
    s_->send("POST", "/v1/leaderboard",
             {{"statisticName", statisticName},
              {"maxResultsCount", maxResultsCount},
              {"startPosition", startPosition}},
             true,
             deliverAs<LeaderboardResult>(toLeaderboard, std::move(onResult), onError,
                                          "/v1/leaderboard"),
             onError);
}

void BackendClient::getLeaderboardAroundPlayer(const std::string& statisticName,
                                               int maxResultsCount,
                                               const std::optional<std::string>& playerId,
                                               ResultHandler<LeaderboardResult> onResult,
                                               ErrorHandler onError) {
    Json body = {{"statisticName", statisticName}, {"maxResultsCount", maxResultsCount}};
    // Only an absent id is left out. Unlike in `getUserData`, an empty string counts as given and
    // is sent.
    if (playerId) body["playerId"] = *playerId;
    s_->send("POST", "/v1/leaderboard/around-player", body, true,
             deliverAs<LeaderboardResult>(toLeaderboard, std::move(onResult), onError,
                                          "/v1/leaderboard/around-player"),
             onError);
}

}  // namespace lapida::services
