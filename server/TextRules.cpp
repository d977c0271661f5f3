/*
 * Judges outside text: whether it is well-formed UTF-8, whether it can serve as a display name,
 * and whether it is a plain ASCII token. A display name goes through decoding, NFC, trimming, a
 * length test, a test of each character and ICU's spoof checks, in that order, and the first
 * failure returns with `problem` set. Only a name that passes them all gets `name`, `key` and
 * `ok`. The one shared state is the spoof checker, built on first use.
 */
#include "server/TextRules.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <stdexcept>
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
            // Bytes 80 to BF only continue a character, C0 and C1 could only start overlong forms
            // of ASCII, and F5 upwards would pass 10FFFF.
            return false;
        }
        // Refuses a sequence cut off by the end, which keeps text[i + k] in bounds: with 2 bytes
        // left and extra 2, i + 2 equals size().
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 0x03, then (0x03 << 6) | 0x29
            // = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Two-byte forms need no test, since a lead of C2 or more gives at least 0x80. E0 80 80
        // would give 0 and F4 90 80 80 would give 0x110000; both are refused.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

std::optional<std::size_t> utf8Length(std::string_view text) {
    std::vector<char32_t> cps;
    if (!decode(text, cps)) return std::nullopt;
    return cps.size();
}

namespace {

// One spoof checker for all threads: once configured, ICU's checks on it are thread-safe.
const USpoofChecker* spoofChecker() {
    static USpoofChecker* checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* sc = uspoof_open(&status);
        // With just these three checks on, checkDisplayName can name the cause from the result's
        // bits; a check added here needs its own message there.
        uspoof_setChecks(sc, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS,
                         &status);
        uspoof_setRestrictionLevel(sc, USPOOF_MODERATELY_RESTRICTIVE);
        if (U_FAILURE(status)) throw std::runtime_error("ICU spoof checker unavailable");
        return sc;
    }();
    return checker;
}

// Why a code point may not stand in a name, or null when it may.
const char* refusedCharacter(UChar32 c) {
    // Space separators are not refused, so a name may hold spaces inside. What counts as
    // unassigned depends on the Unicode data of the ICU in use.
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SURROGATE:
            return "the display name contains a control or invisible character";
        case U_UNASSIGNED:
            return "the display name contains a character Unicode has not assigned";
        case U_PRIVATE_USE_CHAR:
            return "the display name contains a private-use character";
        default:
            break;
    }
    // Variation selectors, Hangul fillers, soft hyphens, tag characters and the like draw
    // nothing (or nearly) and only make look-alikes.
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR))
        return "the display name contains a control or invisible character";
    return nullptr;
}

}  // namespace

DisplayNameCheck checkDisplayName(std::string_view raw) {
    DisplayNameCheck r;
    std::vector<char32_t> cps;
    // Must come before fromUTF8, which puts U+FFFD in place of malformed bytes instead of failing.
    if (!decode(raw, cps)) {
        r.problem = "the display name is not valid UTF-8";
        return r;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(raw.data(), static_cast<std::int32_t>(raw.size())));
    // Composed before counting, so e followed by U+0301 counts as one character.
    icu::UnicodeString name = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        r.problem = "the display name could not be read";
        return r;
    }
    // Trim white space at both ends.
    std::int32_t begin = 0, end = name.length();
    while (begin < end && u_isUWhiteSpace(name.char32At(begin))) begin = name.moveIndex32(begin, 1);
    // The indexes are UTF-16 units, so moveIndex32 steps over whole surrogate pairs. A name of
    // nothing but white space ends with begin == end and fails the length test with a count of 0.
    while (end > begin && u_isUWhiteSpace(name.char32At(name.moveIndex32(end, -1))))
        end = name.moveIndex32(end, -1);
    name = icu::UnicodeString(name, begin, end - begin);
    auto count = static_cast<std::size_t>(name.countChar32());
    if (count < kDisplayNameMin || count > kDisplayNameMax) {
        r.problem = "the display name must have 3 to 25 characters after trimming (it has " +
                    std::to_string(count) + ")";
        return r;
    }
    bool letterOrDigit = false;
    for (std::int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        if (const char* why = refusedCharacter(c)) {
            r.problem = why;
            return r;
        }
        letterOrDigit = letterOrDigit || u_isalpha(c) || u_isdigit(c);
    }
    if (!letterOrDigit) {
        r.problem = "the display name needs at least one letter or digit";
        return r;
    }
    // Several bits can be set at once; the order of the tests below decides which one is reported.
    std::int32_t failed = uspoof_check2UnicodeString(spoofChecker(), name, nullptr, &status);
    if (U_FAILURE(status)) {
        r.problem = "the display name could not be checked";
        return r;
    }
    if (failed & USPOOF_RESTRICTION_LEVEL) {
        r.problem = "the display name mixes scripts (for example Latin with Cyrillic)";
        return r;
    }
    if (failed & USPOOF_MIXED_NUMBERS) {
        r.problem = "the display name mixes digits of different scripts";
        return r;
    }
    if (failed) {
        r.problem = "the display name repeats an invisible combining mark";
        return r;
    }
    // Names are told apart the way people see them: case folded, then reduced to the skeleton
    // that look-alike characters share.
    icu::UnicodeString folded(name);
    // Folding first gives "Ann" and "ANN" the same key; the skeleton alone keeps case apart.
    folded.foldCase();
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(spoofChecker(), 0, folded, skeleton, &status);
    if (U_FAILURE(status)) {
        r.problem = "the display name could not be checked";
        return r;
    }
    name.toUTF8String(r.name);
    skeleton.toUTF8String(r.key);
    r.ok = true;
    return r;
}

// Lengths are in bytes, both ends included. Letters are compared as ASCII ranges, so the locale
// has no say and a byte of a multi-byte character passes only if `extra` holds it.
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
