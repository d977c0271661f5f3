#pragma once
// Server auth codes: what the Google sign-in stand-in hands the game and the game hands the
// login. A code is "v1.<claims>.<mac>", the claims (audience, subject, expiry, a random id)
// signed with HMAC-SHA256 under a key that only servers hold. Single use is enforced by the
// caller through the storage, so it holds across server instances.
#include <cstdint>
#include <string>
#include <string_view>

namespace lapida::server {

struct AuthCodeClaims {
    std::string audience;  // the title id the code is for
    std::string subject;   // the account it signs in
    std::string codeId;    // random, for single use
    std::int64_t expiresAtMs = 0;
};

enum class AuthCodeCheck { Ok, Malformed, BadSignature, WrongAudience, Expired };

/// Text for an error message.
const char* describe(AuthCodeCheck c);

class AuthCodeSigner {
  public:
    /// `key` is raw bytes, at least 32 of them (throws std::invalid_argument otherwise).
    explicit AuthCodeSigner(std::string key);

    /// A new code for `subject` and `audience`, valid for `lifetimeMs` from `nowMs`.
    std::string issue(const std::string& subject, const std::string& audience, std::int64_t nowMs,
                      std::int64_t lifetimeMs) const;

    /// Checks signature, then audience, then expiry; fills `out` when Ok.
    AuthCodeCheck verify(std::string_view code, const std::string& audience, std::int64_t nowMs,
                         AuthCodeClaims& out) const;

  private:
    std::string mac(std::string_view signedPart) const;
    std::string key_;
};

}  // namespace lapida::server
