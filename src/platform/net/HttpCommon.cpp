// What the desktop (libcurl) and browser (fetch) back ends of the HTTP client share.
#include <cctype>

#include "platform/net/HttpClient.h"

namespace lapida::net {

// Returns the first match in arrival order. A missing header and one with an empty value look the
// same to the caller.
std::string HttpResponse::header(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (const auto& [k, v] : headers)
        if (same(k, name)) return v;
    return {};
}

Future<HttpResponse> HttpClient::fetch(HttpRequest request) {
    Promise<HttpResponse> promise;
    // The promise is captured by value because the handler runs after fetch() has returned.
    send(std::move(request), [promise](const HttpResponse& r) { promise.resolve(r); });
    return promise.future();
}

HttpClient& HttpClient::shared() {
    // Initialised once even when several threads make the first call.
    static HttpClient client;
    return client;
}

}  // namespace lapida::net
