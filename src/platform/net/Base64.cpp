/*
 * Converts bytes to base64 text and back by shifting bits through an unsigned integer. The encoder
 * cuts three bytes into four 6-bit indexes into kAlphabet; the decoder maps characters back with
 * value() and emits three bytes per four characters. Decoding is strict: stray characters, wrong
 * padding or nonzero spare bits give nullopt.
 */
#include "platform/net/Base64.h"

namespace lapida::net {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve(base64Length(bytes.size()));
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        // Highest six bits first: "Man" packs to 0x4D616E, giving indexes 19, 22, 5, 46 and the
        // text "TWFu".
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes
    // "TQ==".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int held = 0, pad = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        int v = value(c);
        if (v < 0 || pad > 0) return std::nullopt;  // a character after the padding is not base64
        acc = acc << 6 | static_cast<unsigned>(v);
        if (++held == 4) {
            out.push_back(static_cast<char>(acc >> 16));
            out.push_back(static_cast<char>(acc >> 8));
            out.push_back(static_cast<char>(acc));
            acc = 0;
            held = 0;
        }
    }
    // What is left over must be two or three characters, padded to a whole group.
    if (held == 0 && pad == 0) return out;
    // A lone leftover character holds six bits, too few for a byte.
    if (held + pad != 4 || held < 2) return std::nullopt;
    if (held == 2) {
        // Twelve bits hold one byte and four spare bits, which must be zero: "TQ==" leaves 0x4D0
        // and passes, "TR==" leaves 0x4D1 and is refused.
        if (acc & 0xf) return std::nullopt;
        out.push_back(static_cast<char>(acc >> 4));
    } else {
        if (acc & 0x3) return std::nullopt;
        out.push_back(static_cast<char>(acc >> 10));
        out.push_back(static_cast<char>(acc >> 2));
    }
    return out;
}

}  // namespace lapida::net
