#include "server/HttpServer.h"

#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace lapida::server {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

bool HttpRequest::has_header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), k.size()) == 0)
            return true;
    return false;
}

std::string HttpRequest::get_header_value(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), k.size()) == 0)
            return v;
    return {};
}

namespace {

std::string addressText(const net::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

// Lets the server hold as many sockets as the hard limit allows; the default soft limit (1024)
// would cap it far below what an event-driven server can serve.
std::size_t raiseDescriptorLimit() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 1024;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit want = rl;
        want.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &want) == 0) rl = want;
    }
    return static_cast<std::size_t>(rl.rlim_cur);
}

}  // namespace

struct Connection;
struct Handoff;

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    HttpLimits limits;
    HttpHandler handler;
    std::function<std::string(int, const char*, const char*)> errorBody;
    ConnectionKeyFn connectionKey;
    std::vector<RequestHook> hooks;

    // The registry of open connections, guarded by `mutex`. Declared before the I/O context so it
    // outlives the connections the context destroys.
    mutable std::mutex mutex;
    std::condition_variable drained;
    std::size_t open = 0;
    std::unordered_map<std::string, std::size_t> perClient;
    std::list<std::weak_ptr<Connection>> idle;  // oldest first
    std::unordered_map<Connection*, std::weak_ptr<Connection>> all;

    std::atomic<bool> accepting{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> queued{0};
    std::unique_ptr<net::thread_pool> workers;
    net::io_context io;
    tcp::acceptor acceptor{io};
    std::optional<net::steady_timer> acceptPause;

    void accept();
    void admit(tcp::socket socket);
    void completed(const CompletedRequest& r) {
        for (const auto& h : hooks) h(r);
    }
    std::string errorText(int status, const char* code, const char* message) const {
        return errorBody ? errorBody(status, code, message) : std::string(message);
    }
    // Takes the oldest idle connection matching `key` (any when empty) out of the registry and
    // closes it. Answers false when none is idle. Caller holds `mutex`.
    // `keep` holds the connections looked at, so none is destroyed while `mutex` is held.
    bool evictOldestIdle(const std::string* key, std::vector<std::shared_ptr<Connection>>& keep);
    void uncount(Connection& c);
};

struct Connection : std::enable_shared_from_this<Connection> {
    std::shared_ptr<HttpServer::Impl> srv;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    http::response<http::string_body> answer;
    std::string peer;
    std::string key;
    bool counted = false;  // holds a place in the registry's counts
    bool isIdle = false;
    std::atomic<bool> busy{false};  // a request of it is being handled or answered
    std::list<std::weak_ptr<Connection>>::iterator idleIt;
    Clock::time_point readAt;
    Clock::time_point headFrom = Clock::now();  // the head deadline counts from here
    bool served = false;                        // answered a request already
    CompletedRequest record;
    std::array<char, 4096> scratch{};

    Connection(std::shared_ptr<HttpServer::Impl> s, tcp::socket socket)
        : srv(std::move(s)), stream(std::move(socket)) {}

    ~Connection() {
        std::lock_guard lock(srv->mutex);
        if (isIdle) srv->idle.erase(idleIt);
        srv->all.erase(this);
        if (counted) srv->uncount(*this);
        if (srv->open == 0) srv->drained.notify_all();
    }

    const HttpLimits& limits() const { return srv->limits; }

    void start() {
        net::dispatch(stream.get_executor(), [self = shared_from_this()] { self->awaitRequest(); });
    }

    void setIdle(bool on) {
        std::lock_guard lock(srv->mutex);
        if (on == isIdle || !counted) return;
        if (on) {
            idleIt = srv->idle.insert(srv->idle.end(), weak_from_this());
        } else {
            srv->idle.erase(idleIt);
        }
        isIdle = on;
    }

    // Keep-alive wait: the connection is idle (and may be closed to make room) until the first
    // byte of the next request arrives. Pipelined bytes already read go straight to the head.
    void awaitRequest() {
        if (srv->stopping) return hardClose();
        if (buffer.size() > 0) {
            if (served) headFrom = Clock::now();
            return readHead();
        }
        if (!served) {
            // A new connection: its whole first head is due within the head deadline.
            stream.expires_at(headFrom + limits().headDeadline);
        } else {
            setIdle(true);
            stream.expires_after(limits().idleTimeout);
        }
        stream.async_read_some(buffer.prepare(4096),
                               [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                   self->setIdle(false);
                                   if (ec) return self->hardClose();
                                   self->buffer.commit(n);
                                   if (self->served) self->headFrom = Clock::now();
                                   self->readHead();
                               });
    }

    void readHead() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        // The route's own limit is set once its head is read.
        parser->body_limit(limits().largestBody());
        stream.expires_at(headFrom + limits().headDeadline);
        http::async_read_header(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        readAt = Clock::now();
        if (ec == http::error::body_limit)
            return refuse(413, "payload_too_large",
                          "the request body is larger than the server accepts");
        if (ec == http::error::header_limit)
            return refuse(431, "headers_too_large", "the request head is larger than allowed");
        if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
            ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset)
            return hardClose();
        if (ec) return refuse(400, "bad_request", "the request could not be read");
        auto& head = parser->get();
        std::size_t fields = 0;
        for (auto it = head.begin(); it != head.end(); ++it) ++fields;
        if (fields > limits().maxHeaderCount)
            return refuse(431, "headers_too_large", "the request has too many header fields");
        std::size_t bodyLimit =
            limits().bodyLimitFor(std::string_view(head.target().data(), head.target().size()));
        if (auto len = parser->content_length(); len && *len > bodyLimit)
            return refuse(413, "payload_too_large",
                          "the request body is larger than the server accepts");
        parser->body_limit(bodyLimit);  // a chunked body counts against it as it arrives
        if (parser->is_done()) return dispatch();
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            // Clients that ask wait for this before sending the body.
            auto cont = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            stream.expires_after(limits().writeDeadline);
            net::async_write(stream, net::buffer(*cont),
                             [self = shared_from_this(), cont](beast::error_code e, std::size_t) {
                                 if (e) return self->hardClose();
                                 self->readBody();
                             });
            return;
        }
        readBody();
    }

    void readBody() {
        stream.expires_after(limits().bodyDeadline);
        http::async_read(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec == http::error::body_limit)
                    return self->refuse(413, "payload_too_large",
                                        "the request body is larger than the "
                                        "server accepts");
                if (ec == beast::error::timeout || ec == net::error::eof ||
                    ec == http::error::end_of_stream || ec == http::error::partial_message ||
                    ec == net::error::operation_aborted || ec == net::error::connection_reset)
                    return self->hardClose();
                if (ec) return self->refuse(400, "bad_request", "the request could not be read");
                self->dispatch();
            });
    }

    void dispatch();

    void write(HttpResponse res, bool keepAlive, bool afterRefusal = false) {
        bool keep =
            keepAlive && !afterRefusal && !srv->stopping && limits().idleTimeout.count() > 0;
        if (record.peer.empty()) record.peer = peer;
        record.status = res.status;
        record.route = res.route;
        answer = {};
        answer.version(11);
        answer.result(static_cast<unsigned>(res.status));
        if (!res.content_type.empty()) answer.set(http::field::content_type, res.content_type);
        for (auto& [k, v] : res.headers) answer.insert(k, v);
        answer.keep_alive(keep);
        answer.body() = std::move(res.body);
        answer.prepare_payload();
        stream.expires_after(limits().writeDeadline);
        http::async_write(
            stream, answer,
            [self = shared_from_this(), keep, afterRefusal](beast::error_code ec, std::size_t) {
                self->record.duration = std::chrono::duration_cast<std::chrono::microseconds>(
                    Clock::now() - self->readAt);
                self->srv->completed(self->record);
                self->busy = false;
                self->served = true;
                if (ec || self->srv->stopping) return self->hardClose();
                if (afterRefusal || !keep) return self->lingeringClose();
                self->awaitRequest();
            });
    }

    // An answer from the HTTP layer itself, after which the connection closes (what follows on
    // it cannot be trusted to start a request).
    void refuse(int status, const char* code, const char* message, bool retry = false) {
        if (readAt == Clock::time_point{}) readAt = Clock::now();
        parser.reset();
        HttpResponse res;
        res.status = status;
        res.set_content(srv->errorText(status, code, message), "application/json; charset=utf-8");
        if (retry) res.set_header("Retry-After", std::to_string(limits().retryAfterSeconds));
        write(std::move(res), false, true);
    }

    // Closing with unread bytes in the socket would reset it and could destroy the answer before
    // the client read it: stop sending, read and drop what is still coming for a moment, close.
    void lingeringClose() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream.expires_after(std::chrono::seconds(2));
        drain();
    }
    void drain() {
        stream.async_read_some(net::buffer(scratch),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   if (ec) return self->hardClose();
                                   self->drain();
                               });
    }

    void hardClose() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.socket().close(ec);
    }
};

// A connection lent to a request handler. Answering posts the write to the connection's strand;
// a handler that never answers closes it. Either way the last reference is dropped there.
struct Handoff {
    std::shared_ptr<HttpServer::Impl> server;
    std::mutex mutex;
    std::shared_ptr<Connection> conn;
    bool keepAlive;

    Handoff(std::shared_ptr<Connection> c, bool keep)
        : server(c->srv), conn(std::move(c)), keepAlive(keep) {}
    ~Handoff() {
        if (!conn) return;
        server->queued.fetch_sub(1);
        auto ex = conn->stream.get_executor();
        net::post(ex, [c = std::move(conn)] { c->hardClose(); });
    }
    void answer(HttpResponse res) {
        std::shared_ptr<Connection> c;
        {
            std::lock_guard lock(mutex);
            c = std::move(conn);
        }
        if (!c) return;  // answered already
        server->queued.fetch_sub(1);
        auto ex = c->stream.get_executor();
        net::post(ex, [c = std::move(c), keep = keepAlive, res = std::move(res)]() mutable {
            c->write(std::move(res), keep);
        });
    }
};

void Connection::dispatch() {
    stream.expires_never();
    auto msg = parser->release();
    parser.reset();
    auto req = std::make_shared<HttpRequest>();
    req->method = std::string(msg.method_string());
    req->target = std::string(msg.target());
    req->path = req->target.substr(0, req->target.find('?'));
    req->body = std::move(msg.body());
    req->peer_addr = peer;
    req->remote_addr = peer;
    for (const auto& f : msg)
        req->headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    bool keepAlive = msg.keep_alive();
    busy = true;
    record = CompletedRequest{};
    record.method = req->method;
    record.peer = peer;

    if (srv->queued.fetch_add(1) >= limits().maxQueuedRequests) {
        srv->queued.fetch_sub(1);
        return refuse(503, "overloaded", "the server is busy; try again shortly", true);
    }
    // The handler and whoever finishes it (a worker, the storage's commit thread) hold the
    // connection only through a Handoff, which gives it back on the connection's strand: a
    // connection is always destroyed there, never on another thread beside its own I/O.
    auto handoff = std::make_shared<Handoff>(shared_from_this(), keepAlive);
    net::post(*srv->workers, [handoff, req] {
        auto done = [handoff](HttpResponse res) { handoff->answer(std::move(res)); };
        try {
            handoff->server->handler(*req, done);
        } catch (...) {
            HttpResponse res;
            res.status = 500;
            res.set_content(
                handoff->server->errorText(500, "internal_error", "the server failed to answer"),
                "application/json; charset=utf-8");
            done(std::move(res));
        }
    });
}

void HttpServer::Impl::uncount(Connection& c) {
    c.counted = false;
    --open;
    if (!c.key.empty()) {
        auto it = perClient.find(c.key);
        if (it != perClient.end() && --it->second == 0) perClient.erase(it);
    }
}

bool HttpServer::Impl::evictOldestIdle(const std::string* key,
                                       std::vector<std::shared_ptr<Connection>>& keep) {
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        auto c = it->lock();
        if (!c) continue;
        keep.push_back(c);
        if (key && c->key != *key) continue;
        idle.erase(it);
        c->isIdle = false;
        uncount(*c);
        net::post(c->stream.get_executor(), [c] { c->hardClose(); });
        return true;
    }
    return false;
}

void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [self = shared_from_this()](beast::error_code ec,
                                                                            tcp::socket socket) {
        if (!self->accepting) return;
        if (ec) {
            // Out of descriptors (or a transient failure): pause instead of spinning.
            self->acceptPause.emplace(self->io, std::chrono::milliseconds(50));
            self->acceptPause->async_wait([self](beast::error_code) {
                if (self->accepting) self->accept();
            });
            return;
        }
        self->admit(std::move(socket));
        self->accept();
    });
}

void HttpServer::Impl::admit(tcp::socket socket) {
    beast::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    auto c = std::make_shared<Connection>(shared_from_this(), std::move(socket));
    c->peer = addressText(endpoint.address());
    c->key = connectionKey ? connectionKey(c->peer) : c->peer;
    bool room = true;
    std::vector<std::shared_ptr<Connection>> looked;
    {
        std::lock_guard lock(mutex);
        all.emplace(c.get(), c);
        if (open >= limits.maxConnections && !evictOldestIdle(nullptr, looked)) room = false;
        if (room && !c->key.empty()) {
            auto it = perClient.find(c->key);
            if (it != perClient.end() && it->second >= limits.maxConnectionsPerClient &&
                !evictOldestIdle(&c->key, looked))
                room = false;
        }
        if (room) {
            ++open;
            if (!c->key.empty()) ++perClient[c->key];
            c->counted = true;
        }
    }
    // Looked-at connections are let go on their own strands.
    for (auto& other : looked) {
        auto ex = other->stream.get_executor();
        net::post(ex, [o = std::move(other)] {});
    }
    if (!room) {
        net::dispatch(c->stream.get_executor(), [c] {
            c->record.peer = c->peer;
            c->refuse(503, "overloaded", "the server has too many open connections; try again",
                      true);
        });
        return;
    }
    c->start();
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler,
                       std::function<std::string(int, const char*, const char*)> errorBody,
                       ConnectionKeyFn connectionKey)
    : impl_(std::make_shared<Impl>()) {
    if (limits.workerThreads <= 0)
        limits.workerThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    limits.ioThreads = std::max(1, limits.ioThreads);
    impl_->limits = limits;
    impl_->handler = std::move(handler);
    impl_->errorBody = std::move(errorBody);
    impl_->connectionKey = std::move(connectionKey);
}

HttpServer::~HttpServer() {
    stop();
    if (impl_->workers) impl_->workers->join();
    // Let the closed connections' last handlers run so they release the server.
    impl_->io.restart();
    for (int i = 0; i < 100 && impl_->io.poll() > 0; ++i) {
    }
}

void HttpServer::onCompleted(RequestHook hook) {
    impl_->hooks.push_back(std::move(hook));
}

int HttpServer::bind(const std::string& host, int port) {
    std::size_t fdLimit = raiseDescriptorLimit();
    // Room for the database, log and listening descriptors besides the connections.
    if (fdLimit > 128)
        impl_->limits.maxConnections = std::min(impl_->limits.maxConnections, fdLimit - 128);
    try {
        tcp::endpoint ep(net::ip::make_address(host), static_cast<unsigned short>(port));
        auto& a = impl_->acceptor;
        a.open(ep.protocol());
        a.set_option(net::socket_base::reuse_address(true));
        a.bind(ep);
        a.listen(net::socket_base::max_listen_connections);
        return a.local_endpoint().port();
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 e.what());
    }
}

void HttpServer::serve() {
    auto& s = *impl_;
    if (s.stopping) return;
    s.workers =
        std::make_unique<net::thread_pool>(static_cast<std::size_t>(s.limits.workerThreads));
    auto guard = net::make_work_guard(s.io);
    s.accepting = true;
    s.accept();
    std::vector<std::thread> extra;
    for (int i = 1; i < s.limits.ioThreads; ++i) extra.emplace_back([&s] { s.io.run(); });
    s.io.run();
    for (auto& t : extra) t.join();
    s.accepting = false;
}

bool HttpServer::running() const {
    return impl_->accepting && !impl_->stopping;
}

void HttpServer::stop() {
    auto& s = *impl_;
    if (s.stopping.exchange(true)) return;
    net::post(s.io, [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard lock(s.mutex);
            for (auto& [p, w] : s.all)
                if (auto c = w.lock()) open.push_back(std::move(c));
        }
        // Connections between requests (idle, half-sent, lingering) close now; the ones being
        // answered close once their answer is written.
        for (auto& c : open) {
            auto ex = c->stream.get_executor();
            net::post(ex, [c = std::move(c)] {
                if (!c->busy) c->hardClose();
            });
        }
    });
    {
        // Requests in progress get a moment to be answered; connections close after answering.
        std::unique_lock lock(s.mutex);
        s.drained.wait_for(lock, std::chrono::seconds(3), [&s] { return s.open == 0; });
    }
    s.io.stop();
}

std::size_t HttpServer::openConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

}  // namespace lapida::server
