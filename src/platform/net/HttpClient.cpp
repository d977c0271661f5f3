/*
 * Runs HTTP transfers on one worker thread through a curl multi handle. send() wraps a request in
 * a Job, queues it in pending_ under mutex_ and wakes the worker. run() empties that queue,
 * prepares each Job's easy handle, drives the transfers and passes each result to deliverAnswer(),
 * which posts it to the main thread. The curl callbacks fill the Job's response while data
 * arrives, and finish() settles it afterwards. The multi handle must outlive the worker, so the
 * destructor joins the thread before cleaning up.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace lapida::net {

namespace {

std::once_flag gCurlInit;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Curl holds raw pointers to the Job and into its request, so a Job must keep its address for the
// whole transfer. Holding it by unique_ptr lets the vectors grow and shift without moving it.
struct HttpClient::Job {
    HttpRequest request;
    std::function<void(const HttpResponse&)> done;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;

    // The easy handle goes first because it refers to the header list. It must already be out of
    // the multi handle by then.
    ~Job() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* self) {
        auto* job = static_cast<Job*>(self);
        std::size_t bytes = size * n;
        // Checked before appending, so the stored body never passes the limit. The flag lets
        // finish() tell this abort from other write errors.
        if (job->response.body.size() + bytes > kMaxBodyBytes) {
            job->tooLarge = true;
            return 0;  // aborts the transfer
        }
        job->response.body.append(data, bytes);
        return bytes;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* self) {
        auto* job = static_cast<Job*>(self);
        std::string_view line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") {
            job->response.headers.clear();  // a new answer in a redirect chain
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            job->response.headers.emplace_back(lower(line.substr(0, colon)), std::string(value));
        }
        // Curl takes any other count as a failure and ends the transfer, so even lines that are
        // not stored report their full size.
        return size * n;
    }

    // Configures the transfer; false (with `response` filled) when the request cannot be sent.
    bool prepare() {
        const auto& r = request;
        // Refused before an easy handle exists, so run() can complete the job without adding
        // anything to the multi handle.
        if (r.url.empty() || (r.method != "GET" && r.method != "POST")) {
            response.networkError = true;
            response.error = r.url.empty() ? "no URL given" : "unsupported method " + r.method;
            return false;
        }
        easy = curl_easy_init();
        if (!easy) {
            response.networkError = true;
            response.error = "cannot start a transfer";
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        // Keeps curl from using signals for time-outs, which do not mix with a multi-threaded
        // program.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Only web addresses, also after a redirect (never file:// or other schemes).
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, r.maxRedirects);
        if (r.timeoutSeconds > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
        // Zero leaves curl's own default connect limit in place, not an unlimited wait.
        if (r.connectTimeoutSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(r.connectTimeoutSeconds * 1000));
        }
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Job::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Job::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        for (const auto& [name, value] : r.headers) {
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        headerList = curl_slist_append(headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        if (r.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The explicit size lets the body contain zero bytes. Curl does not copy POSTFIELDS
            // data, so it reads straight from the Job's request, which must stay unchanged until
            // the transfer ends.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        return true;
    }

    // Needs the easy handle still alive, as the status and final URL are read from it. On failure
    // a status that did arrive is reset to 0 and a partial body is dropped, so callers never see
    // half an answer.
    void finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        // The string belongs to the easy handle, so it is copied before the Job frees that handle.
        if (url) response.effectiveUrl = url;
        if (code != CURLE_OK) {
            response.networkError = true;
            response.status = 0;
            response.error =
                tooLarge ? "the answer is larger than " + std::to_string(kMaxBodyBytes) + " bytes"
                         : (errorText[0] ? errorText : curl_easy_strerror(code));
            response.body.clear();
        } else {
            response.status = status;
        }
    }
};

HttpClient::HttpClient() {
    // Global setup is per process, so further clients skip it.
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    // Started last because run() reads multi_ at once.
    worker_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
    // The flag is set before the wake-up so that the worker, once out of its poll, sees it and
    // leaves its loop.
    stopping_ = true;
    wake();
    if (worker_.joinable()) worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::wake() {
    // One of the few multi calls allowed from another thread. A wake-up sent while the worker is
    // not polling makes its next poll return at once, so a request queued just after the swap in
    // run() is not left waiting.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    // Both counts rise before the worker can see the job; otherwise it could finish first and take
    // an unsigned count below zero.
    ++*inFlight_;
    ++transfers_;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(job));
    }
    wake();
}

void HttpClient::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    auto counter = inFlight_;
    std::vector<std::unique_ptr<Job>> active;  // in start order
    // Takes the job by value, so its curl handles are freed here, on the worker, when the call
    // ends.
    auto complete = [&](std::unique_ptr<Job> job) {
        deliverAnswer(std::move(job->done), std::move(job->response), counter);
        --transfers_;
    };
    while (!stopping_) {
        std::vector<std::unique_ptr<Job>> fresh;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short: preparing transfers happens outside it and does not
            // hold up send().
            fresh.swap(pending_);
        }
        for (auto& job : fresh) {
            if (!job->prepare()) {
                complete(std::move(job));
                continue;
            }
            curl_multi_add_handle(multi, job->easy);
            active.push_back(std::move(job));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message does not outlive removing its handle: copy it first.
            CURL* easy = msg->easy_handle;
            CURLcode result = msg->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const std::unique_ptr<Job>& j) { return j->easy == easy; });
            if (it == active.end()) continue;
            std::unique_ptr<Job> job = std::move(*it);
            active.erase(it);
            // Must come before the Job is destroyed, since cleaning up an easy handle still inside
            // the multi handle is not allowed.
            curl_multi_remove_handle(multi, easy);
            job->finish(result);
            complete(std::move(job));
        }
        // Sleeps until a socket is ready, wake() is called or a second has passed.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // After the stop, requests never started and those under way are gathered together so that
    // each still gets an answer.
    std::vector<std::unique_ptr<Job>> rest;
    {
        std::lock_guard lock(mutex_);
        rest.swap(pending_);
    }
    for (auto& job : active) {
        curl_multi_remove_handle(multi, job->easy);
        rest.push_back(std::move(job));
    }
    for (auto& job : rest) {
        // Throws away whatever part of the answer had arrived.
        job->response = HttpResponse{};
        job->response.networkError = true;
        job->response.error = "cancelled";
        complete(std::move(job));
    }
}

}  // namespace lapida::net
