#pragma once
// An answer that refuses a request: HTTP status, a stable machine code and a human message.
// Thrown inside request handlers; the server turns it into {"error":{"code","message"}}.
#include <stdexcept>
#include <string>

namespace lapida::server {

struct ApiError : std::runtime_error {
    int status;
    std::string code;
    int retryAfterSeconds = 0;  // set on 429

    ApiError(int status_, std::string code_, const std::string& message)
        : std::runtime_error(message), status(status_), code(std::move(code_)) {}
};

}  // namespace lapida::server
