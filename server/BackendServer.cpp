/*
 * Answers the game's HTTP API: logins, account data, statistics, leaderboards, server functions,
 * content files and bug reports. A request goes from dispatch() through the route table to
 * handle(), which applies the rate limit, finds the session's player, parses the body and runs the
 * route's lambda; the lambda returns JSON or throws ApiError, which becomes the error answer. The
 * answer is held back until the storage reports the writes as durable. Every login route ends in
 * sessionAnswer(), whose ticket authenticate() later looks up by its hash. The route table is
 * filled during construction and only read afterwards, so lookups take no lock.
 */
#include "server/BackendServer.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/net/Base64.h"
#include "replay/Replay.h"
#include "server/AccessLog.h"
#include "server/ApiError.h"
#include "server/AuthCodes.h"
#include "server/ClientAddress.h"
#include "server/Crypto.h"
#include "server/DailyRenewal.h"
#include "server/HttpServer.h"
#include "server/JsonInput.h"
#include "server/MeteredStorage.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/RecordChecks.h"
#include "server/ServerFunctions.h"
#include "server/StaticFiles.h"
#include "server/TextRules.h"

#ifndef LAPIDA_VERSION_TEXT
#define LAPIDA_VERSION_TEXT "0.0.0"
#endif

namespace lapida::server {

const char* serverVersion() {
    return LAPIDA_VERSION_TEXT;
}

namespace {

// Session refuses a call without a valid ticket, Public never looks at one, and OptionalSession
// uses a valid ticket but carries on without a player when it is missing or refused.
enum class Access { Public, Session, OptionalSession };
enum class Budget { General, Login, BugReport };

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr std::size_t kMaxLeaderboardRows = 100;
constexpr std::size_t kMaxBugReportsPerPost = 1000;

std::string dumpJson(const Json& j) {
    // With the replace handler, invalid UTF-8 becomes U+FFFD instead of an exception. That matters
    // because error answers are built inside catch blocks, where a second throw would leave
    // handle() with no answer written.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void writeError(HttpResponse& res, int status, const std::string& code,
                const std::string& message) {
    res.status = status;
    res.set_content(dumpJson({{"error", {{"code", code}, {"message", message}}}}), kJson);
}

// 16 characters of 5 random bits each. The game names a new player after the first 10 of them,
// and a name must be unique, so those 10 carry 50 bits: a clash stays below one in a billion
// sign-ups even with a million players.
std::string newPlayerId() {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    std::string bytes = randomBytes(16);
    std::string id;
    // The alphabet has 32 characters and 256 is a multiple of 32, so masking a random byte keeps
    // every character equally likely. Byte 42, for example, gives 42 & 31 = 10, which is 'A'.
    for (unsigned char b : bytes) id.push_back(kAlphabet[b & 31]);
    return id;
}

// A report's "Replay": base64 of a replay file within the limit that decodes as one, so the
// operator never extracts something the game cannot play. "ReplayNote": why it has none.
void readReplay(const Json& rec, std::size_t index, std::size_t maxBytes, BugReportRecord& r) {
    std::string where = "record " + std::to_string(index) + ": ";
    // Read before the early returns below, so the note is kept for a record that has no replay.
    if (auto note = optionalString(rec, "ReplayNote", 0, 512)) r.replayNote = *note;
    auto it = rec.find("Replay");
    if (it == rec.end() || it->is_null()) return;
    if (!it->is_string()) throw ApiError(400, "invalid_replay", where + "'Replay' must be a text");
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty()) return;
    const std::string tooLarge = where + "'Replay' is larger than the " + std::to_string(maxBytes) +
                                 " bytes a report's replay may take";
    // Line breaks may pad the text a little; much more than the limit is not read at all.
    if (text.size() > net::base64Length(maxBytes) + net::base64Length(maxBytes) / 64 + 2)
        throw ApiError(400, "invalid_replay", tooLarge);
    auto bytes = net::base64Decode(text);
    if (!bytes) throw ApiError(400, "invalid_replay", where + "'Replay' is not base64");
    // The check on the text leaves some slack, so the exact limit can only be applied to the
    // decoded bytes.
    if (bytes->size() > maxBytes) throw ApiError(400, "invalid_replay", tooLarge);
    std::string why;
    // Decoding is only a test here, and the reason for a failure comes back in 'why'. The record
    // keeps the raw bytes, not the decoded replay.
    if (!Replay::decode(*bytes, why))
        throw ApiError(400, "invalid_replay", where + "'Replay' is not a replay: " + why);
    r.replay = std::move(*bytes);
}

std::string installSecretHash(const std::string& secret) {
    // The storage is handed this hash and never the secret itself. Changing the fixed prefix would
    // change every hash, and devices that are already bound could no longer log in.
    return sha256Hex("lapida-install-secret:" + secret);
}

}  // namespace

// Members are built in the order they are declared and destroyed in reverse. The signer reads its
// key from 'options', so it has to stay below it, and 'http' goes first on destruction, while
// everything its handlers use still exists.
struct BackendServer::Impl {
    std::shared_ptr<Storage> storage;
    ServerOptions options;
    AuthCodeSigner signer;
    RateLimiter limiter;
    std::vector<AddressBlock> trustedProxies;
    // The clock time at which each purge last began. Zero makes the first call after a start purge
    // at once.
    std::atomic<std::int64_t> lastPurgeMs{0};
    std::atomic<std::int64_t> lastReportPurgeMs{0};
    std::shared_ptr<Metrics> metrics;  // with "metrics": true
    using Route = std::function<void(const HttpRequest&, HttpResponse&)>;
    // Lookups need the exact method and path; there are no patterns. Registering the same pair
    // again replaces the earlier handler.
    std::map<std::pair<std::string, std::string>, Route> routeTable;  // (method, path)
    std::unique_ptr<StaticFiles> web;  // the browser build's files, when served
    std::unique_ptr<RecordChecks> records;  // before http: its handlers submit to it
    std::unique_ptr<HttpServer> http;  // made last: its handler reaches everything above

    // What a route's lambda gets to work with. The request is held by reference, so a Call must
    // not outlive the handler. player() dereferences the optional unchecked and is therefore only
    // for routes with Access::Session, where handle() has set it; OptionalSession routes must use
    // playerId itself.
    struct Call {
        const HttpRequest& req;
        Json body;
        std::optional<std::string> playerId;
        std::int64_t nowMs = 0;

        const std::string& player() const { return *playerId; }
    };
    using Body = std::function<Json(Call&)>;

    // The order of the steps counts. The clock and log defaults come first because later steps
    // copy or call them, and the metered storage replaces the plain one before RecordChecks takes
    // its copy, so that its storage calls go through the wrapper too. configure() needs 'metrics'
    // to exist already, since it hooks it up to the HTTP server.
    Impl(std::shared_ptr<Storage> s, ServerOptions o)
        : storage(std::move(s)), options(std::move(o)), signer(options.settings.authCodeKey) {
        if (!options.clockMs) {
            options.clockMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        }
        if (!options.log) {
            options.log = [](ServerLogLevel level, const std::string& line) {
                // Static, so all servers in the process that use this default logger share one
                // lock and their lines do not mix.
                static std::mutex m;
                std::lock_guard lock(m);
                const char* tag = level == ServerLogLevel::Error     ? "error"
                                  : level == ServerLogLevel::Warning ? "warn"
                                                                     : "info";
                std::cerr << "lapida-server " << tag << ": " << line << '\n';
            };
        }
        if (options.settings.metrics) {
            metrics = std::make_shared<Metrics>();
            storage = meteredStorage(storage, metrics);
        }
        if (!options.webDir.empty()) web = std::make_unique<StaticFiles>(options.webDir);
        records = std::make_unique<RecordChecks>(storage, options.settings.records,
                                                 options.contentDir.empty()
                                                     ? std::filesystem::path()
                                                     : options.contentDir / "tuning-table.json",
                                                 options.log, options.clockMs);
        records->start();
        configure();
        routes();
    }

    void log(ServerLogLevel level, const std::string& line) const { options.log(level, line); }

    void configure() {
        const auto& s = options.settings;
        for (const auto& text : s.trustedProxies) {
            auto block = AddressBlock::parse(text);
            // One unreadable entry makes the constructor throw. Skipping it would instead leave
            // that proxy counted as a single client, with all the players behind it sharing one
            // budget.
            if (!block) throw std::invalid_argument("'trustedProxies': not an address: " + text);
            trustedProxies.push_back(*block);
        }
        HttpLimits limits;
        limits.workerThreads = s.threads;
        limits.ioThreads = s.ioThreads;
        limits.headDeadline = std::chrono::seconds(s.requestHeadTimeoutSeconds);
        limits.bodyDeadline = std::chrono::seconds(s.requestBodyTimeoutSeconds);
        limits.idleTimeout = std::chrono::seconds(s.keepAliveSeconds);
        limits.maxHeaderBytes = s.maxHeaderBytes;
        limits.maxHeaderCount = s.maxHeaderCount;
        limits.maxBodyBytes = s.maxBodyBytes;
        // These two paths may take larger bodies than the rest, and max() keeps them from ever
        // getting a smaller limit than the general one. With maxReplayBytes at 300,000, the base64
        // is 400,000 characters, and 16,384 on top gives 416,384 bytes for a function call.
        limits.largerBodies = {
            {"/v1/bug-reports", std::max(s.maxBodyBytes, s.bugReports.maxBodyBytes)},
            // A record carries its run's replay in base64, with room for the rest of the call.
            {"/v1/functions/execute",
             std::max(s.maxBodyBytes, net::base64Length(s.records.maxReplayBytes) + 16 * 1024)}};
        limits.maxConnections = s.maxConnections;
        limits.maxConnectionsPerClient = s.maxConnectionsPerClient;
        // The same JSON shape as writeError(), so a client needs only one way to read errors.
        auto errorBody = [](int, const char* code, const char* message) {
            return dumpJson({{"error", {{"code", code}, {"message", message}}}});
        };
        // Connections are counted per client; a trusted proxy carries many clients and has no cap.
        auto connectionKey = [this](const std::string& peer) -> std::string {
            // The peer is the address of the connection itself; the forwarded address in a header
            // plays no part here. An empty key stands for no cap, and other peers are grouped by
            // the same budgetKey() that the rate limiter uses.
            for (const auto& b : trustedProxies)
                if (b.contains(peer)) return {};
            return budgetKey(peer);
        };
        http = std::make_unique<HttpServer>(
            limits,
            [this](HttpRequest& req, std::function<void(HttpResponse)> done) {
                dispatch(req, std::move(done));
            },
            errorBody, connectionKey);
        if (s.accessLog) {
            // Route only: query strings, headers and bodies may carry secrets and never reach the
            // log.
            http->onCompleted([this](const CompletedRequest& r) {
                // JSON lines go to the separate access log when the options supply one and
                // otherwise to the general log; plain text lines go to the general log in either
                // case.
                if (!options.settings.accessLogJson) {
                    log(ServerLogLevel::Info, accessLogText(r));
                } else if (options.accessLog) {
                    options.accessLog(accessLogJson(r, options.clockMs()));
                } else {
                    log(ServerLogLevel::Info, accessLogJson(r, options.clockMs()));
                }
            });
        }
        // Captures its own shared pointer and not 'this', so the hook itself keeps the counters
        // alive.
        if (metrics) http->onCompleted([m = metrics](const CompletedRequest& r) { m->requestDone(r); });
    }

    // Every request: find its route (by method and path), answer 404 when there is none.
    void dispatch(HttpRequest& req, const std::function<void(HttpResponse)>& done) {
        // Must come before the route runs, because checkRate() counts by remote_addr. With the
        // bare peer address, every client behind a trusted proxy would use up one shared budget.
        req.remote_addr =
            clientAddress(req.peer_addr, req.get_header_value("X-Forwarded-For"), trustedProxies);
        HttpResponse res;
        auto it = routeTable.find({req.method, req.path});
        // Files are tried only when no API route matches. Paths under /v1/ are left out, so a
        // mistyped call gets the JSON 404 below and never a web page.
        if (it == routeTable.end() && web && (req.method == "GET" || req.method == "HEAD") &&
            req.path.rfind("/v1/", 0) != 0) {
            bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
            if (web->serve(req.path, gzip, res)) {
                // One fixed label for every file. The 404 below sets no route either, so paths
                // made up by a client do not turn into route names in the log.
                res.route = "web";
                return done(std::move(res));
            }
        }
        if (it == routeTable.end()) {
            writeError(res, 404, "not_found", "there is no such call");
            return done(std::move(res));
        }
        res.route = req.path;
        // The worker is free again as soon as the handler has run; the answer waits for the
        // commit that makes the handler's writes durable, and reports it if that failed.
        DeferredDurability durable;
        it->second(req, res);
        // The callback may run after this function has returned, so it owns what it needs: a copy
        // of 'done' and the answer, moved in. If the commit fails, the handler's answer is dropped
        // whole; a login, for instance, never hands out a ticket whose session row was lost.
        durable.whenDurable([this, done, res = std::move(res)](bool ok) mutable {
            if (!ok) {
                log(ServerLogLevel::Error, res.route + ": the commit of its writes failed");
                HttpResponse failed;
                failed.route = res.route;
                writeError(failed, 503, "storage_unavailable",
                           "the database is not available; try again later");
                return done(std::move(failed));
            }
            done(std::move(res));
        });
    }

    void maybePurge(std::int64_t now) {
        auto last = lastPurgeMs.load();
        // Of several threads arriving together, only the one whose exchange succeeds goes on. With
        // a last purge at 100,000, a call at 159,999 returns and one at 160,000 purges. The time
        // is set before the work, so a purge that fails is also not tried again for a minute.
        if (now - last < 60'000 || !lastPurgeMs.compare_exchange_strong(last, now)) return;
        try {
            storage->purgeExpired(now);
        } catch (const StorageError& e) {
            // Logged and not thrown on: the login that set off the purge has already created its
            // session and should still succeed.
            log(ServerLogLevel::Warning,
                std::string("purging expired sessions failed: ") + e.what());
        }
    }

    // Retention of bug reports, at most once a minute: by age, then by count.
    void maybePurgeReports(std::int64_t now) {
        auto last = lastReportPurgeMs.load();
        if (now - last < 60'000 || !lastReportPurgeMs.compare_exchange_strong(last, now)) return;
        const auto& b = options.settings.bugReports;
        // The widening to 64 bits is needed: 30 days are 2,592,000,000 ms, more than a 32-bit int
        // can hold. With retentionDays at 0 the cutoff is time 0, so age removes nothing.
        std::int64_t before = b.retentionDays > 0 ? now - std::int64_t{b.retentionDays} * 86'400'000 : 0;
        // A maxStored of 0 means no limit on the count, passed on as a number no table will reach.
        std::size_t keep = b.maxStored > 0 ? b.maxStored : std::size_t{1} << 62;
        try {
            std::size_t n = storage->purgeBugReports(before, keep);
            if (n > 0)
                log(ServerLogLevel::Info, "retention: " + std::to_string(n) + " old bug reports deleted");
        } catch (const StorageError& e) {
            log(ServerLogLevel::Warning, std::string("purging old bug reports failed: ") + e.what());
        }
    }

    // Throws a 429 when the caller's budget is used up. Each kind of call has its own named bucket
    // per client, so a burst of bug reports does not block a login.
    void checkRate(const HttpRequest& req, Budget budget, std::int64_t now) {
        const auto& r = options.settings.rateLimit;
        if (!r.enabled) return;
        const auto& b = options.settings.bugReports;
        // The limiter takes rates per second, while logins and bug reports are set per minute: 30
        // per minute becomes 0.5. Dividing by 60.0 matters, as whole-number division would turn 30
        // / 60 into 0.
        int wait = budget == Budget::Login
                       ? limiter.take(budgetKey(req.remote_addr), "login",
                                      RateRule{r.loginsPerMinute / 60.0, r.loginBurst}, now)
                   : budget == Budget::BugReport
                       ? limiter.take(budgetKey(req.remote_addr), "bug-report",
                                      RateRule{b.postsPerMinute / 60.0, b.burst}, now)
                       : limiter.take(budgetKey(req.remote_addr), "call",
                                      RateRule{r.requestsPerSecond, r.burst}, now);
        if (wait > 0) {
            ApiError e(429, "rate_limited",
                       "too many requests; retry after " + std::to_string(wait) + " s");
            e.retryAfterSeconds = wait;
            throw e;
        }
    }

    std::optional<std::string> bearerToken(const HttpRequest& req) const {
        auto h = req.get_header_value("Authorization");
        // The scheme is accepted in these two spellings only. Any other header counts as no token,
        // whereas "Bearer " with nothing after it gives an empty token, which authenticate()
        // refuses as invalid and not as missing.
        if (h.size() < 7 || !(h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0))
            return std::nullopt;
        std::string token = h.substr(7);
        while (!token.empty() && token.back() == ' ') token.pop_back();
        return token;
    }

    // Answers the player of the session, or throws 401.
    std::string authenticate(const HttpRequest& req, std::int64_t now) {
        auto token = bearerToken(req);
        if (!token)
            throw ApiError(401, "missing_session",
                           "this call needs 'Authorization: Bearer <sessionTicket>'");
        // A ticket of the wrong length or with other characters is refused before it costs a hash
        // and a storage query. Tickets made by sessionAnswer() must stay within this length and
        // alphabet.
        if (!isToken(*token, 16, 256, "-_"))
            throw ApiError(401, "invalid_session", "the session ticket is not valid");
        // The storage knows sessions by the hash of the ticket, so this must stay the same
        // function that sessionAnswer() uses when it creates one.
        auto s = storage->findSession(sha256Hex(*token));
        if (!s) throw ApiError(401, "invalid_session", "the session ticket is not valid");
        // The expiry has to be checked here, because expired rows stay in the storage until a
        // later login sets off a purge.
        if (s->expiresAtMs <= now)
            throw ApiError(401, "session_expired", "the session has expired; log in again");
        return s->playerId;
    }

    // Wraps the JSON routes: it runs the checks and the lambda, and turns the result or the
    // exception into an answer. The rate limit comes first so that a flood costs no session
    // lookups, and the body is parsed only after a required session has been found.
    void handle(const HttpRequest& req, HttpResponse& res, Access access, Budget budget,
                const Body& fn) {
        // Read once and passed along, so the rate limit, the session's expiry and the times
        // written to the storage all agree within one call.
        std::int64_t now = options.clockMs();
        try {
            checkRate(req, budget, now);
            Call call{req, Json::object(), std::nullopt, now};
            if (access == Access::Session) {
                call.playerId = authenticate(req, now);
            } else if (access == Access::OptionalSession && bearerToken(req)) {
                // Only ApiError is swallowed. A StorageError still reaches the outer handler and
                // becomes a 503.
                try {
                    call.playerId = authenticate(req, now);
                } catch (const ApiError&) {
                    // A stale ticket must not cost a bug report; it is stored without a player.
                }
            }
            // For a GET the body stays the empty object set above, so lambdas can look up fields
            // in it either way.
            if (req.method == "POST") call.body = parseObject(req.body);
            Json out = fn(call);
            res.status = 200;
            res.set_content(dumpJson(out), kJson);
        } catch (const ApiError& e) {
            writeError(res, e.status, e.code, e.what());
            if (e.retryAfterSeconds > 0)
                res.set_header("Retry-After", std::to_string(e.retryAfterSeconds));
        } catch (const StorageError& e) {
            // The details of storage and unexpected errors go to the log only; the client gets a
            // fixed text. An ApiError is the opposite: its message is written for the client and
            // is not logged here.
            log(ServerLogLevel::Error, req.method + " " + req.path + ": " + e.what());
            writeError(res, 503, "storage_unavailable",
                       "the database is not available; try again later");
        } catch (const std::exception& e) {
            log(ServerLogLevel::Error, req.method + " " + req.path + ": " + e.what());
            writeError(res, 500, "internal_error", "the server failed to answer");
        }
    }

    void post(const char* path, Access access, Budget budget, Body fn) {
        routeTable[{"POST", path}] = [this, access, budget, fn = std::move(fn)](
                                         const HttpRequest& req, HttpResponse& res) {
            handle(req, res, access, budget, fn);
        };
    }
    void get(const char* path, Access access, Body fn) {
        routeTable[{"GET", path}] = [this, access, fn = std::move(fn)](const HttpRequest& req,
                                                                       HttpResponse& res) {
            handle(req, res, access, Budget::General, fn);
        };
    }

    Json sessionAnswer(const std::string& playerId, bool created, std::int64_t now) {
        // Every login ends here; the first one of a UTC day renews the daily reward.
        renewDailyReward(*storage, playerId, now, options.settings.maxUserDataKeys);
        // 32 random bytes make 43 characters of unpadded base64url, well inside the 16 to 256 that
        // authenticate() accepts. The ticket itself appears only in this answer, as the storage
        // gets its hash.
        std::string token = base64UrlEncode(randomBytes(32));
        std::int64_t lifetimeMs = options.settings.sessionLifetimeSeconds * 1000;
        storage->createSession(sha256Hex(token), playerId, now, now + lifetimeMs);
        maybePurge(now);
        return {{"playerId", playerId},
                {"sessionTicket", token},
                {"newlyCreated", created},
                {"sessionExpiresInSeconds", options.settings.sessionLifetimeSeconds}};
    }

    // Verifies a server auth code and spends it; answers the account it names.
    std::string spendAuthCode(const std::string& code, std::int64_t now) {
        AuthCodeClaims claims;
        AuthCodeCheck check = signer.verify(code, options.settings.titleId, now, claims);
        if (check != AuthCodeCheck::Ok) throw ApiError(401, "invalid_auth_code", describe(check));
        // Comes after verify(), so a forged, expired or foreign code never writes to the storage.
        // The code's expiry goes along with its id: past that time verify() refuses the code
        // anyway, so the mark of use no longer matters.
        if (!storage->consumeAuthCode(claims.codeId, claims.expiresAtMs)) {
            throw ApiError(401, "invalid_auth_code", "the server auth code has already been used");
        }
        return claims.subject;
    }

    static Json leaderboardJson(const std::vector<LeaderboardRow>& rows) {
        Json list = Json::array();
        for (const auto& r : rows) {
            Json e = {{"playerId", r.playerId}, {"position", r.position}, {"statValue", r.value}};
            // Left out, not sent as null, for a player without a display name.
            if (r.displayName) e["displayName"] = *r.displayName;
            list.push_back(std::move(e));
        }
        return {{"leaderboard", std::move(list)}};
    }

    void contentRoute(const char* path, const char* file) {
        // Bypasses handle() because the answer is a file's text and not JSON, which is why the
        // rate limit error is caught here. The lambda keeps only the pointer to the file name, so
        // callers must pass a string that outlives the route, such as a literal. The file is
        // opened on every request, so a replaced file is served without a restart.
        routeTable[{"GET", path}] = [this, file](const HttpRequest& req, HttpResponse& res) {
            std::int64_t now = options.clockMs();
            try {
                checkRate(req, Budget::General, now);
            } catch (const ApiError& e) {
                writeError(res, e.status, e.code, e.what());
                res.set_header("Retry-After", std::to_string(e.retryAfterSeconds));
                return;
            }
            // The file name is fixed here; nothing from the request reaches the path.
            std::ifstream in(options.contentDir / file, std::ios::binary);
            if (!in) {
                writeError(res, 404, "content_not_found", std::string("the server has no ") + file);
                return;
            }
            std::stringstream text;
            text << in.rdbuf();
            res.status = 200;
            res.set_content(text.str(), "text/plain; charset=utf-8");
        };
    }

    void routes() {
        get("/v1/health", Access::Public, [this](Call&) -> Json {
            if (!storage->ping())
                throw ApiError(503, "storage_unavailable", "the database does not answer");
            return {{"status", "ok"}, {"version", serverVersion()}};
        });

        post("/v1/login/device", Access::Public, Budget::Login, [this](Call& c) -> Json {
            std::string deviceId = requireString(c.body, "deviceId", 1, 128);
            if (!isToken(deviceId, 1, 128, "._:-")) {
                throw ApiError(400, "invalid_request",
                               "'deviceId' may hold only letters, digits and . _ : -");
            }
            std::string secret = requireString(c.body, "installSecret", 32, 256);
            if (!isToken(secret, 32, 256, "-_")) {
                throw ApiError(400, "invalid_request",
                               "'installSecret' may hold only letters, digits, - and _");
            }
            bool create = optionalBool(c.body, "createAccount", false);
            std::string hash = installSecretHash(secret);
            // The new id is made on every login and matters only if the claim creates an account.
            // Without createAccount, an unknown device comes back as not found and is answered
            // with 404.
            LoginClaim claim = storage->claimDevice(deviceId, hash, newPlayerId(), create, c.nowMs);
            if (!claim.found)
                throw ApiError(404, "account_not_found", "no account is bound to this device");
            // A device id alone is not enough to log in: the hash stored for the device must match
            // the one sent. The comparison takes constant time, so the time to answer does not
            // tell how much of the hash was right.
            if (!constantTimeEquals(claim.secretHash, hash)) {
                throw ApiError(401, "invalid_credentials",
                               "the install secret does not match this device");
            }
            return sessionAnswer(claim.playerId, claim.created, c.nowMs);
        });

        post("/v1/login/google", Access::Public, Budget::Login, [this](Call& c) -> Json {
            std::string titleId = requireString(c.body, "titleId", 1, 64);
            std::string code = requireString(c.body, "serverAuthCode", 1, 2048);
            bool create = optionalBool(c.body, "createAccount", false);
            if (titleId != options.settings.titleId) {
                // A code shown once is spent, whatever the login then decides.
                try {
                    // The outcome of spending the code is ignored, so the client gets the same 403
                    // whether the code was good, used or malformed. A StorageError is not caught
                    // here and still ends as a 503.
                    spendAuthCode(code, c.nowMs);
                } catch (const ApiError&) {
                }
                throw ApiError(403, "wrong_title", "this server serves another title id");
            }
            // Spent before the account is looked up. After a 404 for a missing account, the client
            // therefore needs a new code to try again with createAccount.
            std::string subject = spendAuthCode(code, c.nowMs);
            LoginClaim claim = storage->claimGoogle(subject, newPlayerId(), create, c.nowMs);
            if (!claim.found)
                throw ApiError(404, "account_not_found",
                               "no account is linked to this Google account");
            return sessionAnswer(claim.playerId, claim.created, c.nowMs);
        });

        post("/v1/account/link-google", Access::Session, Budget::General, [this](Call& c) -> Json {
            std::string code = requireString(c.body, "serverAuthCode", 1, 2048);
            // Refused before the code is spent, so the same code still works for a call without
            // forceLink.
            if (optionalBool(c.body, "forceLink", false)) {
                throw ApiError(400, "invalid_request",
                               "a link over an existing one is not offered");
            }
            std::string subject = spendAuthCode(code, c.nowMs);
            // Linking the same Google account again counts as success, so a client that lost the
            // first answer can repeat the call with a fresh code.
            switch (storage->linkGoogle(c.player(), subject)) {
                case LinkOutcome::Linked:
                case LinkOutcome::AlreadyLinkedHere:
                    return Json::object();
                case LinkOutcome::LinkedToOtherPlayer:
                    throw ApiError(409, "google_linked_elsewhere",
                                   "this Google account is linked to another player");
                case LinkOutcome::PlayerHasOtherLink:
                    throw ApiError(409, "already_linked",
                                   "this player is linked to another Google account");
            }
            return Json::object();
        });

        post("/v1/account/unlink-google", Access::Session, Budget::General,
             [this](Call& c) -> Json {
                 if (!storage->unlinkGoogle(c.player())) {
                     throw ApiError(409, "not_linked", "this player has no Google account linked");
                 }
                 return Json::object();
             });

        get("/v1/account", Access::Session, [this](Call& c) -> Json {
            auto p = storage->findPlayer(c.player());
            // A session can outlive its player. The answer is 401, as for an invalid ticket, so
            // the client knows to log in again.
            if (!p) throw ApiError(401, "invalid_session", "the session's player no longer exists");
            Json out = {{"playerId", p->id}, {"googleLinked", p->googleAccount.has_value()}};
            if (p->displayName) out["titleDisplayName"] = *p->displayName;
            return out;
        });

        post("/v1/account/display-name", Access::Session, Budget::General, [this](Call& c) -> Json {
            std::string raw = requireString(c.body, "displayName", 0, 256);
            DisplayNameCheck check = checkDisplayName(raw);
            if (!check.ok) throw ApiError(400, "invalid_display_name", check.problem);
            // What is stored and answered is the checked name, not the raw input, so the client
            // should show the name from the answer. The storage decides whether the name is taken,
            // as part of setting it, with no separate query before.
            switch (storage->setDisplayName(c.player(), check.name, check.key)) {
                case NameOutcome::Set:
                    break;
                case NameOutcome::Taken:
                    throw ApiError(409, "display_name_taken",
                                   "another player already uses this display name");
                case NameOutcome::NoSuchPlayer:
                    throw ApiError(401, "invalid_session", "the session's player no longer exists");
            }
            return {{"displayName", check.name}};
        });

        post("/v1/user-data/get", Access::Session, Budget::General, [this](Call& c) -> Json {
            auto asked = optionalString(c.body, "playerId", 1, 64);
            // A playerId may be sent, but only the caller's own. The query below uses the
            // session's player in any case.
            if (asked && *asked != c.player()) {
                throw ApiError(403, "forbidden", "a player may read only its own user data");
            }
            Json data = Json::object();
            for (const auto& [k, v] : storage->getUserData(c.player())) data[k] = {{"value", v}};
            return {{"data", std::move(data)}};
        });

        post("/v1/user-data/update", Access::Session, Budget::General, [this](Call& c) -> Json {
            const auto& st = options.settings;
            auto it = c.body.find("data");
            if (it == c.body.end() || !it->is_object()) {
                throw ApiError(400, "invalid_request", "'data' must be an object of key to text");
            }
            // A null or empty keysToRemove is accepted, so a client that always sends the field is
            // refused only when it names keys.
            if (auto rm = c.body.find("keysToRemove");
                rm != c.body.end() && !rm->is_null() && !rm->empty()) {
                throw ApiError(400, "invalid_request", "removing user data keys is not offered");
            }
            if (it->size() > st.maxUserDataKeysPerUpdate) {
                throw ApiError(400, "too_many_keys",
                               "an update may set at most " +
                                   std::to_string(st.maxUserDataKeysPerUpdate) + " keys");
            }
            // All entries are checked and collected before the storage is called, so one bad key
            // or value refuses the whole update and nothing is written.
            std::map<std::string, std::string> data;
            for (auto kv = it->begin(); kv != it->end(); ++kv) {
                if (!isToken(kv.key(), 1, st.maxUserDataKeyChars, "_.-")) {
                    throw ApiError(400, "invalid_request",
                                   "user data keys must be 1 to " +
                                       std::to_string(st.maxUserDataKeyChars) +
                                       " letters, digits or _ . -");
                }
                if (!kv->is_string())
                    throw ApiError(400, "invalid_request",
                                   "the value of '" + kv.key() + "' must be text");
                const auto& v = kv->get_ref<const std::string&>();
                // Counts characters, not bytes, so a two-byte 'é' counts as one. An empty result
                // means the text is not valid UTF-8, and the check below refuses it along with
                // values that are too long.
                auto n = utf8Length(v);
                if (v.find('\0') != std::string::npos) {
                    throw ApiError(400, "invalid_request",
                                   "the value of '" + kv.key() + "' must not contain NUL");
                }
                if (!n || *n > st.maxUserDataValueChars) {
                    throw ApiError(400, "value_too_long",
                                   "the value of '" + kv.key() + "' must be UTF-8 of at most " +
                                       std::to_string(st.maxUserDataValueChars) + " characters");
                }
                data.emplace(kv.key(), v);
            }
            // The limit on keys per update was checked above. This one is on the player's total
            // and depends on the keys already held, so the storage has to judge it.
            if (storage->updateUserData(c.player(), data, st.maxUserDataKeys, c.nowMs) ==
                UpdateOutcome::TooManyKeys) {
                throw ApiError(400, "too_many_keys",
                               "a player may hold at most " + std::to_string(st.maxUserDataKeys) +
                                   " user data keys");
            }
            return Json::object();
        });

        get("/v1/statistics", Access::Session, [this](Call& c) -> Json {
            Json list = Json::array();
            for (const auto& s : storage->getStatistics(c.player()))
                list.push_back({{"name", s.name}, {"value", s.value}});
            return {{"statistics", std::move(list)}};
        });

        post("/v1/functions/execute", Access::Session, Budget::General, [this](Call& c) -> Json {
            std::string name = requireString(c.body, "functionName", 1, 64);
            Json parameter = Json::object();
            // Absent and null both become an empty object. Any other JSON type is passed on as it
            // is, so the function must check the type itself.
            if (auto it = c.body.find("functionParameter"); it != c.body.end() && !it->is_null())
                parameter = *it;
            bool event = optionalBool(c.body, "generatePlayStreamEvent", false);
            Json result =
                executeServerFunction(*storage, *records, c.player(), name, parameter, c.nowMs);
            if (event) {
                // Erasing by key throws on JSON that is not an object, hence the check. The
                // function has already run, so it saw the replay; only the event is stored without
                // it.
                if (parameter.is_object()) parameter.erase("replay");  // kept with the record
                storage->addPlayerEvent(c.player(), "function_executed:" + name,
                                        dumpJson(parameter), c.nowMs);
            }
            return {{"functionName", name}, {"result", std::move(result)}};
        });

        auto statisticName = [](const Json& body) {
            std::string name = requireString(body, "statisticName", 1, 64);
            if (!isToken(name, 1, 64, "_")) {
                throw ApiError(400, "invalid_request",
                               "'statisticName' may hold only letters, digits and _");
            }
            return name;
        };

        post("/v1/leaderboard", Access::Session, Budget::General,
             [this, statisticName](Call& c) -> Json {
                 std::string name = statisticName(c.body);
                 // The range check keeps the count between 1 and 100, so the cast to int below
                 // loses nothing.
                 auto count = requireInt(c.body, "maxResultsCount", 1, kMaxLeaderboardRows);
                 auto start = optionalInt(c.body, "startPosition", 0, 100'000'000, 0);
                 return leaderboardJson(
                     storage->leaderboardTop(name, start, static_cast<int>(count)));
             });

        post("/v1/leaderboard/around-player", Access::Session, Budget::General,
             [this, statisticName](Call& c) -> Json {
                 std::string name = statisticName(c.body);
                 auto count = requireInt(c.body, "maxResultsCount", 1, kMaxLeaderboardRows);
                 // Any player may be the centre of the list, unlike user data, which only its
                 // owner can read. Without a playerId it is the caller.
                 std::string player =
                     optionalString(c.body, "playerId", 1, 64).value_or(c.player());
                 return leaderboardJson(
                     storage->leaderboardAround(name, player, static_cast<int>(count)));
             });

        contentRoute("/v1/content/tuning-table", "tuning-table.json");
        contentRoute("/v1/content/language", "language.json");

        post("/v1/bug-reports", Access::OptionalSession, Budget::BugReport, [this](Call& c) -> Json {
            const auto& st = options.settings;
            auto it = c.body.find("Logs");
            if (it == c.body.end() || !it->is_array())
                throw ApiError(400, "invalid_request", "'Logs' must be a list");
            if (it->size() > kMaxBugReportsPerPost) {
                throw ApiError(400, "invalid_request",
                               "a post may carry at most " + std::to_string(kMaxBugReportsPerPost) +
                                   " records");
            }
            // Records are collected first and stored in one call after the loop, so one bad record
            // refuses the whole post.
            std::vector<BugReportRecord> reports;
            reports.reserve(it->size());
            for (const auto& rec : *it) {
                if (!rec.is_object())
                    throw ApiError(400, "invalid_request",
                                   "each record of 'Logs' must be an object");
                BugReportRecord r;
                // A minimum length of 0 means the field must be there but may be empty.
                r.version = requireString(rec, "Version", 0, 256);
                r.userId = requireString(rec, "UserId", 0, 256);
                r.type = requireString(rec, "Type", 0, 64);
                r.message = requireString(rec, "Message", 0, st.maxBodyBytes);
                r.stackTrace = requireString(rec, "StackTrace", 0, st.maxBodyBytes);
                r.date = requireString(rec, "Date", 0, 64);
                // The record is appended only after this call, so the current size is its
                // zero-based position: an error in the third record reads "record 2".
                readReplay(rec, reports.size(), st.bugReports.maxReplayBytes, r);
                reports.push_back(std::move(r));
            }
            std::size_t stored = storage->storeBugReports(reports, c.playerId, c.nowMs);
            maybePurgeReports(c.nowMs);
            return {{"stored", stored}};
        });

        // On the main port unless the page has an address of its own.
        if (metrics && options.settings.metricsListen.empty()) {
            // Registered without handle(), as the page is not JSON, so it applies the general rate
            // limit and sets Retry-After itself.
            routeTable[{"GET", "/metrics"}] = [this](const HttpRequest& req, HttpResponse& res) {
                try {
                    checkRate(req, Budget::General, options.clockMs());
                } catch (const ApiError& e) {
                    writeError(res, e.status, e.code, e.what());
                    res.set_header("Retry-After", std::to_string(e.retryAfterSeconds));
                    return;
                }
                res.status = 200;
                res.set_content(metrics->render(http->openConnections()), Metrics::kContentType);
            };
        }

        // The route exists only while this setting is on; otherwise the path gets the usual 404.
        if (options.settings.devSignIn) {
            post("/v1/dev/sign-in", Access::Public, Budget::Login, [this](Call& c) -> Json {
                std::string account = requireString(c.body, "account", 1, 64);
                if (!isToken(account, 1, 64, "._@-")) {
                    throw ApiError(400, "invalid_request",
                                   "'account' may hold only letters, digits and . _ @ -");
                }
                const auto& s = options.settings;
                // The "dev:" prefix marks the subjects made here: account "tester1" becomes
                // "dev:tester1". The code has the same form and key as any other, so it is
                // redeemed through the normal Google login. A lifetime of 300 seconds is passed as
                // 300,000 ms.
                std::string code = signer.issue("dev:" + account, s.titleId, c.nowMs,
                                                s.authCodeLifetimeSeconds * 1000);
                return {{"serverAuthCode", code}, {"expiresInSeconds", s.authCodeLifetimeSeconds}};
            });
        }
    }
};

BackendServer::BackendServer(std::shared_ptr<Storage> storage, ServerOptions options) {
    if (!storage) throw std::invalid_argument("the backend needs a storage");
    // The signer has the same minimum, but checking here fails with a clearer message, before Impl
    // starts the record checks.
    if (options.settings.authCodeKey.size() < 32)
        throw std::invalid_argument("the auth code key is not set");
    impl_ = std::make_unique<Impl>(std::move(storage), std::move(options));
}

BackendServer::~BackendServer() {
    // Stops the HTTP server while the rest of Impl still exists, because its handlers use the
    // storage, the options and the route table.
    if (impl_) impl_->http->stop();
}

int BackendServer::bind(const std::string& host, int port) {
    return impl_->http->bind(host, port);
}

void BackendServer::serve() {
    impl_->http->serve();
}

bool BackendServer::running() const {
    return impl_->http->running();
}

void BackendServer::stop() {
    impl_->http->stop();
}

std::string BackendServer::metricsPage() const {
    // Empty when metrics are switched off. It does not depend on the /metrics route, so the page
    // can also be served from an address of its own.
    return impl_->metrics ? impl_->metrics->render(impl_->http->openConnections()) : std::string();
}

void BackendServer::onRequest(RequestHook hook) {
    impl_->http->onCompleted(std::move(hook));
}

}  // namespace lapida::server
