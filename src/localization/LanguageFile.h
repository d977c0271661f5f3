#pragma once
// The language file's own reading rule. The file looks like a JSON object of sections
// ({"es": {"KEY": "text", ...}, "en": {...}}) but the server, the packed copy and older clients
// all agree on a simpler scan, so that is what decides whether a file is valid:
//
//   1. split the whole text at every '"' into pieces p[0], p[1], ...;
//   2. the cursor c starts on the first piece equal to the section's code ("es", "en") anywhere
//      in the file, keys and texts of earlier sections included;
//   3. if p[c+1] holds a '}' the section has ended; otherwise key = p[c+2], text = p[c+4],
//      c += 4, and repeat.
//
// Keys and texts are taken exactly as they stand between the quotes (no escapes decoded, no
// quote possible inside them).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lapida {

using LanguageEntries = std::vector<std::pair<std::string, std::string>>;

/// The entries of section `code`, in file order; empty when the section is not there. A file that
/// ends inside a section gives the entries read up to that point.
LanguageEntries scanLanguageSection(std::string_view text, std::string_view code);

}  // namespace lapida
