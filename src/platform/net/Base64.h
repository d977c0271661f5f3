#pragma once
// Standard base64 (RFC 4648, "+/" with "=" padding): how binary data travels inside JSON.
#include <optional>
#include <string>
#include <string_view>

namespace lapida::net {

std::string base64Encode(std::string_view bytes);
/// The bytes `text` stands for; nothing when it is not padded base64 (line breaks, as some
/// encoders insert them, are skipped).
std::optional<std::string> base64Decode(std::string_view text);
/// The length of base64Encode() of `bytes` bytes.
constexpr std::size_t base64Length(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

}  // namespace lapida::net
