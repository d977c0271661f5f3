/*
 * Rewrites text so that the secrets found in it become kMask. mask() runs three passes in order:
 * the remembered values, the values that follow a telltale name, then runs of characters that look
 * like a secret. A later pass can meet an earlier "***": a named value is replaced by the same
 * mask again, and maskShapes copies asterisks as they are. The remembered values are shared
 * between threads under one mutex, held only for the first pass.
 */
#include "platform/log/SecretMask.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace lapida {
namespace {

struct Remembered {
    std::mutex mutex;
    std::vector<std::string> values;  // longest first, so a secret holding another goes whole
};

Remembered& remembered() {
    static Remembered r;
    return r;
}

bool isWordChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-';
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// `word` must already be lower case, since only the text is folded.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i]) return false;
    return true;
}

// Where the value after a secret's name starts ("ticket": "...", secret=...), or npos.
std::size_t valueAfterName(std::string_view t, std::size_t end) {
    std::size_t i = end;
    while (i < t.size() && (t[i] == '"' || t[i] == '\'' || t[i] == ' ')) ++i;
    // Without ':' or '=' the name is just a word in a sentence, as in "the ticket expired".
    if (i >= t.size() || (t[i] != ':' && t[i] != '=')) return std::string_view::npos;
    ++i;
    while (i < t.size() && (t[i] == ' ' || t[i] == '"' || t[i] == '\'')) ++i;
    return i;
}

bool endsValue(char c) {
    return c == '"' || c == '\'' || c == ',' || c == ';' || c == '&' || c == '}' || c == ')' ||
           std::isspace(static_cast<unsigned char>(c));
}

// Values named as secrets, and the token after "Bearer".
std::string maskNamedValues(std::string_view t) {
    static constexpr std::string_view kNames[] = {"ticket", "secret", "authcode", "password"};
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t valueAt = std::string_view::npos;
        std::size_t nameEnd = i;
        // "Bearer" must start a word and, unlike the names below, needs no ':' or '=' after it.
        if (startsWithNoCase(t, i, "bearer ") && (i == 0 || !isWordChar(t[i - 1]))) {
            nameEnd = i + 7;
            valueAt = nameEnd;
            while (valueAt < t.size() && t[valueAt] == ' ') ++valueAt;
        } else {
            // Names also match at the end of longer ones. In sessionTicket":"abc" the match starts
            // at "Ticket", valueAfterName steps over the quotes and colon to "abc", and the result
            // is sessionTicket":"***".
            for (std::string_view n : kNames) {
                if (startsWithNoCase(t, i, n)) {
                    nameEnd = i + n.size();
                    valueAt = valueAfterName(t, nameEnd);
                    break;
                }
            }
        }
        // No name starts here, or no value follows it: copy one character and try again from the
        // next.
        if (valueAt == std::string_view::npos || valueAt >= t.size() || endsValue(t[valueAt])) {
            out.push_back(t[i]);
            ++i;
            continue;
        }
        std::size_t valueEnd = valueAt;
        while (valueEnd < t.size() && !endsValue(t[valueEnd])) ++valueEnd;
        // The name and its punctuation are kept, so a reader still sees which value was hidden.
        out.append(t.substr(i, valueAt - i));
        out.append(SecretMask::kMask);
        i = valueEnd;
    }
    return out;
}

bool looksSecret(std::string_view token) {
    if (token.size() >= 32 && std::all_of(token.begin(), token.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return true;
    if (token.size() < 40 || token.starts_with("_Z")) return false;  // _Z: a C++ symbol name
    bool upper = false, low = false, digit = false;
    for (char c : token) {
        unsigned char u = static_cast<unsigned char>(c);
        upper |= std::isupper(u) != 0;
        low |= std::islower(u) != 0;
        digit |= std::isdigit(u) != 0;
    }
    // A long identifier in lower case only lacks the mix and stays readable.
    return upper && low && digit;
}

bool looksLikeAuthCode(std::string_view run) {
    if (!run.starts_with("v1.")) return false;
    // The search starts after "v1.". "v1.abcdefgh.12345678" just passes: eight characters on each
    // side of the second dot and no third dot.
    std::size_t second = run.find('.', 3);
    return second != std::string_view::npos && second - 3 >= 8 && run.size() - second - 1 >= 8 &&
           run.find('.', second + 1) == std::string_view::npos;
}

// Secret-shaped runs of letters, digits, '_', '-' (and the dots of an auth code).
std::string maskShapes(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (!isWordChar(t[i]) || (i > 0 && isWordChar(t[i - 1]))) {
            out.push_back(t[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < t.size() && (isWordChar(t[end]) || t[end] == '.')) ++end;
        std::string_view run = t.substr(i, end - i);
        if (looksLikeAuthCode(run)) {
            out.append(SecretMask::kMask);
        } else {
            // Judge each dotted part alone ("file.cpp", "a.b" stay as they are).
            std::size_t p = 0;
            // For "a.b" the parts are "a" and "b"; p then becomes 4, past the size of 3, and the
            // loop ends. After a closing dot the last part is empty and adds nothing.
            while (p <= run.size()) {
                std::size_t dot = std::min(run.find('.', p), run.size());
                std::string_view part = run.substr(p, dot - p);
                out.append(looksSecret(part) ? SecretMask::kMask : part);
                if (dot < run.size()) out.push_back('.');
                p = dot + 1;
            }
        }
        i = end;
    }
    return out;
}

}  // namespace

void SecretMask::remember(std::string_view secret) {
    // The minimum also keeps empty strings out of the list; the search in mask() would find one at
    // every position and never finish.
    if (secret.size() < 8) return;
    auto& r = remembered();
    std::lock_guard lock(r.mutex);
    if (std::find(r.values.begin(), r.values.end(), secret) != r.values.end()) return;
    r.values.emplace_back(secret);
    std::stable_sort(r.values.begin(), r.values.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void SecretMask::forgetAll() {
    auto& r = remembered();
    std::lock_guard lock(r.mutex);
    r.values.clear();
}

std::string SecretMask::mask(std::string_view text) {
    std::string s(text);
    {
        auto& r = remembered();
        std::lock_guard lock(r.mutex);
        for (const std::string& v : r.values) {
            // The search resumes after the inserted mask, so replaced text is not scanned again
            // for the same value.
            for (std::size_t at = s.find(v); at != std::string::npos; at = s.find(v, at + kMask.size()))
                s.replace(at, v.size(), kMask);
        }
    }
    return maskShapes(maskNamedValues(s));
}

}  // namespace lapida
