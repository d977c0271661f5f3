/*
 * Makes and checks signed text codes: a version prefix, the claims as base64url JSON, a dot and a
 * base64url MAC. Issuing and verifying meet in mac(), which both run over the same bytes, the
 * prefix plus the encoded claims, so a check covers the text as received and not JSON written
 * anew. The signer's only state is its key, and verify() reports each refusal as an enum value
 * that describe() puts into words.
 */
#include "server/AuthCodes.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/Crypto.h"

namespace lapida::server {

namespace {
constexpr std::string_view kPrefix = "v1.";
constexpr std::size_t kMaxCodeLength = 2048;
}  // namespace

const char* describe(AuthCodeCheck c) {
    switch (c) {
        case AuthCodeCheck::Ok:
            return "valid";
        case AuthCodeCheck::Malformed:
            return "the server auth code is malformed";
        case AuthCodeCheck::BadSignature:
            return "the server auth code has a bad signature";
        case AuthCodeCheck::WrongAudience:
            return "the server auth code was issued for another title";
        case AuthCodeCheck::Expired:
            return "the server auth code has expired";
    }
    return "invalid";
}

AuthCodeSigner::AuthCodeSigner(std::string key) : key_(std::move(key)) {
    // Tests the member, since the parameter has already been moved from.
    if (key_.size() < 32)
        throw std::invalid_argument("the auth code key must have at least 32 bytes");
}

std::string AuthCodeSigner::mac(std::string_view signedPart) const {
    // Domain-separated, so the key cannot be made to sign anything else that looks alike.
    return hmacSha256(key_, std::string("lapida-auth-code:") + std::string(signedPart));
}

std::string AuthCodeSigner::issue(const std::string& subject, const std::string& audience,
                                  std::int64_t nowMs, std::int64_t lifetimeMs) const {
    nlohmann::json claims = {{"aud", audience},
                             {"sub", subject},
                             {"iat", nowMs},
                             {"exp", nowMs + lifetimeMs},
                             {"jti", hexEncode(randomBytes(16))}};
    std::string signedPart = std::string(kPrefix) + base64UrlEncode(claims.dump());
    return signedPart + "." + base64UrlEncode(mac(signedPart));
}

AuthCodeCheck AuthCodeSigner::verify(std::string_view code, const std::string& audience,
                                     std::int64_t nowMs, AuthCodeClaims& out) const {
    // The size limit comes before any hashing or decoding. substr() clamps, so a code shorter than
    // the prefix just compares unequal.
    if (code.size() > kMaxCodeLength || code.substr(0, kPrefix.size()) != kPrefix)
        return AuthCodeCheck::Malformed;
    // The prefix has a dot of its own at index 2, so "v1.abc" without a MAC gives 2, below the
    // prefix length of 3, and is malformed.
    auto dot = code.rfind('.');
    if (dot < kPrefix.size()) return AuthCodeCheck::Malformed;
    std::string_view signedPart = code.substr(0, dot);
    std::string givenMac;
    if (!base64UrlDecode(code.substr(dot + 1), givenMac)) return AuthCodeCheck::Malformed;
    // The claims are decoded and parsed only once the MAC matches, so the JSON parser sees no text
    // that the key did not sign.
    if (!constantTimeEquals(givenMac, mac(signedPart))) return AuthCodeCheck::BadSignature;

    std::string payload;
    if (!base64UrlDecode(signedPart.substr(kPrefix.size()), payload))
        return AuthCodeCheck::Malformed;
    auto claims = nlohmann::json::parse(payload, nullptr, false);
    if (claims.is_discarded() || !claims.is_object()) return AuthCodeCheck::Malformed;
    auto str = [&](const char* k) -> const nlohmann::json* {
        auto it = claims.find(k);
        return it != claims.end() && it->is_string() ? &*it : nullptr;
    };
    auto exp = claims.find("exp");
    if (!str("aud") || !str("sub") || !str("jti") || exp == claims.end() ||
        !exp->is_number_integer()) {
        return AuthCodeCheck::Malformed;
    }
    if (claims["aud"].get<std::string>() != audience) return AuthCodeCheck::WrongAudience;
    // The expiry moment itself is too late: issued at 1000 with a lifetime of 500, a code passes
    // at 1499 and fails at 1500.
    if (exp->get<std::int64_t>() <= nowMs) return AuthCodeCheck::Expired;
    out.audience = claims["aud"].get<std::string>();
    out.subject = claims["sub"].get<std::string>();
    out.codeId = claims["jti"].get<std::string>();
    out.expiresAtMs = exp->get<std::int64_t>();
    return AuthCodeCheck::Ok;
}

}  // namespace lapida::server
