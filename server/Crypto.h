#pragma once
// Small cryptographic helpers over OpenSSL: random bytes, hashes, HMAC, encodings.
#include <cstdint>
#include <string>
#include <string_view>

namespace lapida::server {

/// `n` bytes from the operating system's CSPRNG. Throws std::runtime_error if it fails.
std::string randomBytes(std::size_t n);

/// Lower-case hex of the bytes.
std::string hexEncode(std::string_view bytes);
/// Decodes hex (either case). Returns false on odd length or a non-hex character.
bool hexDecode(std::string_view hex, std::string& out);

/// SHA-256 of `data` as 64 lower-case hex characters.
std::string sha256Hex(std::string_view data);

/// Raw 32-byte HMAC-SHA256 of `data` under `key`.
std::string hmacSha256(std::string_view key, std::string_view data);

/// URL-safe base64 without padding, and its inverse (false on a bad character or length).
std::string base64UrlEncode(std::string_view bytes);
bool base64UrlDecode(std::string_view text, std::string& out);

/// Compares in time independent of where the texts differ (lengths may leak).
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace lapida::server
