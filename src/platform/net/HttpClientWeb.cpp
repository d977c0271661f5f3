// The browser's HTTP client: the page's fetch, through emscripten's fetch API. Transfers run in
// the browser and finish on the main thread; answers are still handed over through the
// main-thread queue so that, as on the desktop, a handler never runs inside send().
#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/net/HttpClient.h"

namespace lapida::net {

// Owns all the memory the fetch points into: body, header strings and pointer array. From the
// start of the fetch until finish() it is held only through the fetch's userData.
struct HttpClient::Job {
    HttpRequest request;
    std::function<void(const HttpResponse&)> done;
    std::shared_ptr<std::atomic<std::size_t>> inFlight;
    std::atomic<std::size_t>* transfers = nullptr;
    std::vector<std::string> headerText;  // kept alive for the fetch's char* array
    std::vector<const char*> headerPtrs;
};

namespace {

std::vector<std::pair<std::string, std::string>> readHeaders(emscripten_fetch_t* f) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t len = emscripten_fetch_get_response_headers_length(f);
    if (len == 0) return out;
    // One extra byte for the terminating zero, which the trimming below strips from the last line.
    std::string raw(len + 1, '\0');
    emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t end = raw.find('\n', at);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        auto colon = line.find(':');
        // Skips lines without a colon, such as the blank one at the end.
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// Takes the Job back from userData, so it is freed on return. Everything needed from the fetch
// must be copied before it is closed.
void finish(emscripten_fetch_t* f, bool transportOk) {
    std::unique_ptr<HttpClient::Job> job(static_cast<HttpClient::Job*>(f->userData));
    HttpResponse r;
    r.effectiveUrl = job->request.url;
    // The error callback also runs for HTTP errors: a 404 has a status, so it is reported as an
    // ordinary answer with its body and headers. Only a failure with status 0 counts as a network
    // error.
    if (!transportOk && f->status == 0) {
        r.networkError = true;
        r.error = f->statusText[0] ? f->statusText : "no answer from " + job->request.url;
    } else {
        r.status = f->status;
        // The answer has been loaded in full by now, so this limits what is handed on, not what is
        // downloaded.
        if (f->numBytes > HttpClient::kMaxBodyBytes) {
            r = HttpResponse{};
            r.networkError = true;
            r.error = "answer too large";
        } else {
            // Copies the bytes, because closing the fetch frees its buffer.
            r.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
            r.headers = readHeaders(f);
        }
    }
    emscripten_fetch_close(f);
    --*job->transfers;
    deliverAnswer(std::move(job->done), std::move(r), job->inFlight);
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;
// The browser drives the transfers, so there is no worker thread to wake or run.
void HttpClient::wake() {}
void HttpClient::run() {}

void HttpClient::send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    job->inFlight = inFlight_;
    job->transfers = &transfers_;
    ++*inFlight_;
    ++transfers_;
    const HttpRequest& r = job->request;
    if (r.url.empty() || (r.method != "GET" && r.method != "POST")) {
        HttpResponse bad;
        bad.networkError = true;
        bad.error = r.url.empty() ? "no URL given" : "unsupported method " + r.method;
        // The transfer count drops at once, while inFlight_ stays up until the posted handler has
        // run.
        --transfers_;
        deliverAnswer(std::move(job->done), std::move(bad), inFlight_);
        return;
    }
    // Names and values alternate in one flat list, ended by a null pointer, as the fetch API
    // expects.
    for (const auto& [k, v] : r.headers) {
        job->headerText.push_back(k);
        job->headerText.push_back(v);
    }
    // Pointers are taken only once all the strings are in: a growing vector moves its strings, and
    // short ones keep their text inside the object, so earlier pointers would dangle.
    for (const std::string& s : job->headerText) job->headerPtrs.push_back(s.c_str());
    job->headerPtrs.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, r.method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = job->headerPtrs.data();
    if (r.method == "POST") {
        attr.requestData = r.body.data();
        attr.requestDataSize = r.body.size();
    }
    // The browser has no separate connect time-out; the whole transfer gets the longer of the two.
    double limit = r.timeoutSeconds > 0 ? r.timeoutSeconds : r.connectTimeoutSeconds;
    // With timeoutSeconds 0 and connectTimeoutSeconds 4 this gives 4000 ms; with timeoutSeconds 2
    // it gives 2000.
    attr.timeoutMSecs = limit > 0 ? static_cast<unsigned long>(limit * 1000) : 0;
    attr.onsuccess = [](emscripten_fetch_t* f) { finish(f, true); };
    attr.onerror = [](emscripten_fetch_t* f) { finish(f, false); };
    // Ownership passes to the fetch here and `job` becomes null, which is why the next line
    // reaches the URL through userData.
    attr.userData = job.release();
    emscripten_fetch(&attr, static_cast<HttpClient::Job*>(attr.userData)->request.url.c_str());
}

}  // namespace lapida::net
