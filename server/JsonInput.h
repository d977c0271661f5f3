#pragma once
// Reading request bodies: every field is checked for presence, type and range, and a refusal
// names the field. All functions throw ApiError (status 400) on bad input.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lapida::server {

using Json = nlohmann::json;

inline constexpr int kMaxJsonDepth = 32;

/// Parses `body` as a JSON object. An empty body counts as {}. Refuses malformed JSON, invalid
/// UTF-8, nesting deeper than kMaxJsonDepth and anything but an object at the top.
Json parseObject(std::string_view body);

/// A string field of `obj`, its length in characters within [minChars, maxChars], without NUL
/// (no back end keeps one faithfully).
std::string requireString(const Json& obj, const char* field, std::size_t minChars,
                          std::size_t maxChars);
std::optional<std::string> optionalString(const Json& obj, const char* field, std::size_t minChars,
                                          std::size_t maxChars);
/// A boolean field; `fallback` when absent.
bool optionalBool(const Json& obj, const char* field, bool fallback);
/// An integer field (not a float, not text) within [lo, hi].
std::int64_t requireInt(const Json& obj, const char* field, std::int64_t lo, std::int64_t hi);
std::int64_t optionalInt(const Json& obj, const char* field, std::int64_t lo, std::int64_t hi,
                         std::int64_t fallback);

}  // namespace lapida::server
