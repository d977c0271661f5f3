/*
 * Turns a request body into a JSON object and then reads typed, range-checked fields out of it.
 * parseObject runs first; the field readers take the object it returns and look up one field per
 * call. Whatever they refuse leaves as an ApiError with status 400, so callers need no error path
 * of their own. A field holding JSON null is treated like a missing one throughout.
 */
#include "server/JsonInput.h"

#include "server/ApiError.h"
#include "server/TextRules.h"

namespace lapida::server {

namespace {

// Being noreturn lets the readers below use the iterator or optional straight after a failed
// check, since control never comes back from here.
[[noreturn]] void bad(const std::string& message) {
    throw ApiError(400, "invalid_request", message);
}

// The parser itself copes with deep nesting, but a depth limit keeps every later walk over the
// value (copies, destruction) cheap and bounded.
bool withinDepth(std::string_view body) {
    // Counts open brackets without checking that they match; the parse that follows refuses
    // mismatched ones. With the limit at 32, the 32nd nested bracket passes and the 33rd stops the
    // scan.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (inString) {
            // Skips the escaped character, so in "a\"[" the inner quote does not end the string
            // and the bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

Json parseObject(std::string_view body) {
    // A body of nothing but whitespace counts as empty too.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
    if (!withinDepth(body))
        throw ApiError(400, "malformed_json", "the request body nests too deeply");
    // The last argument turns parse exceptions off: bad input yields a discarded value, tested
    // next.
    Json j = Json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded())
        throw ApiError(400, "malformed_json", "the request body is not valid JSON");
    if (!j.is_object())
        throw ApiError(400, "malformed_json", "the request body must be a JSON object");
    return j;
}

std::optional<std::string> optionalString(const Json& obj, const char* field, std::size_t minChars,
                                          std::size_t maxChars) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) bad(std::string("'") + field + "' must be a string");
    const auto& s = it->get_ref<const std::string&>();
    auto n = utf8Length(s);
    if (!n) bad(std::string("'") + field + "' is not valid UTF-8");
    if (s.find('\0') != std::string::npos)
        bad(std::string("'") + field + "' must not contain NUL characters");
    // Applies to a present but empty string as well: with minChars 1, "" is refused, not taken as
    // absent.
    if (*n < minChars || *n > maxChars) {
        bad(std::string("'") + field + "' must have " + std::to_string(minChars) + " to " +
            std::to_string(maxChars) + " characters");
    }
    return s;
}

std::string requireString(const Json& obj, const char* field, std::size_t minChars,
                          std::size_t maxChars) {
    auto s = optionalString(obj, field, minChars, maxChars);
    if (!s) bad(std::string("'") + field + "' is required");
    return *s;
}

bool optionalBool(const Json& obj, const char* field, bool fallback) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) bad(std::string("'") + field + "' must be true or false");
    return it->get<bool>();
}

std::int64_t optionalInt(const Json& obj, const char* field, std::int64_t lo, std::int64_t hi,
                         std::int64_t fallback) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) return fallback;
    // The fallback is returned unchecked, so it may lie outside [lo, hi] to mark absence.
    return requireInt(obj, field, lo, hi);
}

std::int64_t requireInt(const Json& obj, const char* field, std::int64_t lo, std::int64_t hi) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) bad(std::string("'") + field + "' is required");
    std::string range = " from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        // Compared as unsigned before the cast: with hi 100, 18446744073709551615 is refused here
        // instead of becoming -1.
        if (v > static_cast<std::uint64_t>(hi))
            bad(std::string("'") + field + "' must be an integer" + range);
        auto s = static_cast<std::int64_t>(v);
        if (s < lo) bad(std::string("'") + field + "' must be an integer" + range);
        return s;
    }
    // A number written as 5.0 is stored as a float, so it is refused even though its value is
    // whole.
    if (!it->is_number_integer()) bad(std::string("'") + field + "' must be an integer" + range);
    auto v = it->get<std::int64_t>();
    if (v < lo || v > hi) bad(std::string("'") + field + "' must be an integer" + range);
    return v;
}

}  // namespace lapida::server
