#include "server/TextRules.h"

#include <vector>

namespace lapida::server {

namespace {

// Decodes `text` into code points; false if it is not well-formed UTF-8.
bool decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool isSpace(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isForbiddenInName(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // control characters
    if (c >= 0x200B && c <= 0x200F) return true;            // zero-width and direction marks
    if (c == 0x2028 || c == 0x2029) return true;            // line and paragraph separators
    if (c >= 0x202A && c <= 0x202E) return true;            // direction embeddings and overrides
    if (c >= 0x2066 && c <= 0x2069) return true;            // direction isolates
    if (c == 0xFEFF) return true;                           // byte-order mark
    return false;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::optional<std::size_t> utf8Length(std::string_view text) {
    std::vector<char32_t> cps;
    if (!decode(text, cps)) return std::nullopt;
    return cps.size();
}

DisplayNameCheck checkDisplayName(std::string_view raw) {
    DisplayNameCheck r;
    std::vector<char32_t> cps;
    if (!decode(raw, cps)) {
        r.problem = "the display name is not valid UTF-8";
        return r;
    }
    std::size_t begin = 0;
    std::size_t end = cps.size();
    while (begin < end && isSpace(cps[begin])) ++begin;
    while (end > begin && isSpace(cps[end - 1])) --end;
    std::size_t count = end - begin;
    if (count < kDisplayNameMin || count > kDisplayNameMax) {
        r.problem = "the display name must have 3 to 25 characters after trimming (it has " +
                    std::to_string(count) + ")";
        return r;
    }
    for (std::size_t i = begin; i < end; ++i) {
        if (isForbiddenInName(cps[i])) {
            r.problem = "the display name contains a control or invisible character";
            return r;
        }
    }
    for (std::size_t i = begin; i < end; ++i) {
        encode(cps[i], r.name);
        char32_t k = cps[i];
        if (k >= 'A' && k <= 'Z') k = k - 'A' + 'a';
        encode(k, r.key);
    }
    r.ok = true;
    return r;
}

bool isToken(std::string_view text, std::size_t minLen, std::size_t maxLen,
             std::string_view extra) {
    if (text.size() < minLen || text.size() > maxLen) return false;
    for (char c : text) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace lapida::server
