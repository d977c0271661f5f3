#pragma once
// Hides secrets in text that leaves the device (bug reports): session tickets, install secrets
// and server auth codes. Two nets: the exact values the game holds (remembered by whoever
// receives them), and their shapes, for values the game never saw whole (a ticket quoted in a
// server's error text, an old secret in a trace).
#include <string>
#include <string_view>

namespace lapida {

class SecretMask {
public:
    /// What a hidden secret is replaced with.
    static constexpr std::string_view kMask = "***";

    /// Remembers a secret so that mask() hides it wherever it appears. Thread-safe; values
    /// shorter than 8 characters are ignored (they would hide ordinary words).
    static void remember(std::string_view secret);
    /// Forgets every remembered secret (tests).
    static void forgetAll();

    /// `text` with every remembered secret and everything shaped like one replaced by kMask:
    /// the value after "Bearer ", after a key named like a secret (sessionTicket, installSecret,
    /// serverAuthCode, authCode, ticket, secret, password, token) followed by ':' or '=',
    /// auth codes ("v1.<claims>.<signature>"), runs of 32 or more hex digits, and runs of 40 or
    /// more URL-safe base64 characters that mix upper case, lower case and digits.
    static std::string mask(std::string_view text);
};

}  // namespace lapida
