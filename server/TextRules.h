#pragma once
// Text checks for outside input: UTF-8 well-formedness, lengths in characters, and the rules a
// display name must follow.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lapida::server {

/// Code points of `text` if it is well-formed UTF-8 (no overlongs, no surrogates), else nothing.
std::optional<std::size_t> utf8Length(std::string_view text);

/// The outcome of checking a display name.
struct DisplayNameCheck {
    bool ok = false;
    std::string name;     // the name when ok: NFC, trimmed
    std::string key;      // the uniqueness key: the confusable skeleton of the case-folded name
    std::string problem;  // why it was refused, for the error message
};

inline constexpr std::size_t kDisplayNameMin = 3;
inline constexpr std::size_t kDisplayNameMax = 25;

/// Normalises to NFC and trims white space at both ends, then requires 3 to 25 characters (code
/// points); no control, format, unassigned, private-use or default-ignorable characters
/// (variation selectors, Hangul fillers, tags...); a letter or digit; and one script, or the
/// mixes Unicode's "moderately restrictive" level allows (UTS #39), with common punctuation.
DisplayNameCheck checkDisplayName(std::string_view raw);

/// True for [A-Za-z0-9] plus the characters in `extra`, with a length in [minLen, maxLen].
bool isToken(std::string_view text, std::size_t minLen, std::size_t maxLen, std::string_view extra);

}  // namespace lapida::server
