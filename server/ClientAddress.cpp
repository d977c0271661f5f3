/*
 * Works out which address a request is charged to. Text is parsed into a 16-byte form plus a
 * length of 4 or 16, and block matching, the walk through the forwarded list and the budget key
 * all rest on that parse. Because mapped IPv6 is folded into IPv4 there, a dual-stack peer still
 * matches IPv4 proxy blocks.
 */
#include "server/ClientAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace lapida::server {

namespace {

// Fills 16 bytes (IPv4 as the first 4); answers 4 or 16, or 0 when not an address. IPv4-mapped
// IPv6 addresses count as the IPv4 address they carry.
int parseAddress(std::string_view text, unsigned char out[16]) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string s(text);
    std::memset(out, 0, 16);
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        std::memcpy(out, &v4, 4);
        return 4;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(v6.s6_addr, mapped, 12) == 0) {
            std::memcpy(out, v6.s6_addr + 12, 4);
            return 4;
        }
        std::memcpy(out, v6.s6_addr, 16);
        return 16;
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool trusted(std::string_view address, const std::vector<AddressBlock>& proxies) {
    for (const auto& b : proxies)
        if (b.contains(address)) return true;
    return false;
}

}  // namespace

// The prefix is counted in bits of the parsed family, so a mapped IPv6 block takes at most 32.
// Without a slash the block is that single address.
std::optional<AddressBlock> AddressBlock::parse(std::string_view text) {
    AddressBlock b;
    auto slash = text.find('/');
    int len = parseAddress(trim(text.substr(0, slash)), b.bytes_);
    if (len == 0) return std::nullopt;
    b.v6_ = len == 16;
    b.bits_ = len * 8;
    if (slash != std::string_view::npos) {
        std::string bits(trim(text.substr(slash + 1)));
        // At most three digits reach stoi, so it can neither throw nor overflow.
        if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != bits.npos)
            return std::nullopt;
        int n = std::stoi(bits);
        if (n > len * 8) return std::nullopt;
        b.bits_ = n;
    }
    return b;
}

// Compares whole bytes first, then the leading bits of the next one. For /12, full is 1, rest is 4
// and the mask 0xF0: a second byte of 0x14 matches 0x10, but 0x20 does not. A /0 block matches
// every address of its family.
bool AddressBlock::contains(std::string_view address) const {
    unsigned char a[16];
    int len = parseAddress(address, a);
    if (len == 0 || (len == 16) != v6_) return false;
    int full = bits_ / 8, rest = bits_ % 8;
    if (std::memcmp(a, bytes_, static_cast<std::size_t>(full)) != 0) return false;
    // Needed before the masked compare: a full-length IPv6 block has full = 16, one past the
    // array.
    if (rest == 0) return true;
    unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (a[full] & mask) == (bytes_[full] & mask);
}

std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<AddressBlock>& trustedProxies) {
    if (forwardedFor.empty() || !trusted(peer, trustedProxies)) return peer;
    // Each proxy appends the address it received from; the right-most entry a trusted proxy did
    // not write is the client. Anything to its left was written by the client and is not taken.
    std::string_view list = forwardedFor;
    // Walks from the right, cutting off one entry per turn. An empty entry fails to parse and
    // yields the peer, as does a list made up wholly of trusted proxies.
    while (!list.empty()) {
        auto comma = list.rfind(',');
        std::string_view item =
            trim(comma == std::string_view::npos ? list : list.substr(comma + 1));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
        unsigned char bytes[16];
        if (parseAddress(item, bytes) == 0) return peer;  // garbage: do not trust the header
        if (!trusted(item, trustedProxies)) {
            std::string s(item);
            if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
            return s;
        }
    }
    return peer;
}

std::string budgetKey(const std::string& address) {
    unsigned char a[16];
    int len = parseAddress(address, a);
    if (len == 4) {
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, a, text, sizeof text);
        return text;
    }
    if (len == 16) {
        // Keeps the first 64 bits, so addresses differing only in the lower half give one key.
        std::memset(a + 8, 0, 8);
        char text[INET6_ADDRSTRLEN];
        ::inet_ntop(AF_INET6, a, text, sizeof text);
        return std::string(text) + "/64";
    }
    return address;
}

}  // namespace lapida::server
