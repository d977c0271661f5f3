/*
 * Gives the device its identity, read from a small JSON file or drawn at random when that file is
 * missing or fails its checks. Both values must have the right length and alphabet, so one bad
 * field discards the pair. Either way the secret is handed to SecretMask before the identity is
 * returned. A new pair goes to disk through writeFileAtomically, and a failed write is logged
 * rather than thrown, while a failing random source does throw.
 */
#include "platform/services/DeviceIdentity.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/log/SecretMask.h"
#include "platform/settings/AtomicFile.h"

namespace lapida::services {

namespace {
// `bytes` bytes from the system's secure source, as lower-case hex (the same call works in the
// browser, where it reads the page's crypto source).
std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    for (std::size_t at = 0; at < bytes;) {
        // getentropy refuses more than 256 bytes in one call, so longer requests are filled in
        // pieces.
        std::size_t n = std::min<std::size_t>(256, bytes - at);
        if (::getentropy(raw.data() + at, n) != 0) throw std::runtime_error("no secure random source");
        at += n;
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes are read as unsigned, since a negative char would index before the table. The byte
    // 0xAF gives digits[10] and digits[15], so "af".
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool isHex(const std::string& s, std::size_t len) {
    if (s.size() != len) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Written beside the target and renamed over it, so a crash never leaves half a file.
}  // namespace

DeviceIdentity DeviceIdentity::loadOrCreate(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / "device-identity.json";
    if (std::filesystem::exists(file)) {
        std::ifstream in(file);
        std::stringstream buf;
        buf << in.rdbuf();
        // With exceptions off, broken JSON yields a value that is no object; text() then returns
        // empty strings and the length check fails.
        auto j = nlohmann::json::parse(buf.str(), nullptr, false);
        auto text = [&](const char* key) {
            auto it = j.is_object() ? j.find(key) : j.end();
            return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        if (isHex(text("deviceId"), 32) && isHex(text("installSecret"), 64)) {
            SecretMask::remember(text("installSecret"));
            return {text("deviceId"), text("installSecret")};
        }
        Log::warning("device identity file " + file.string() +
                     " is damaged; a new identity is made");
        std::error_code ec;
        std::filesystem::path aside = file;
        aside += ".corrupt";
        std::filesystem::rename(file, aside, ec);
    }
    // Two digits per byte: 16 bytes give the 32 digits and 32 bytes the 64 digits demanded on
    // reading.
    DeviceIdentity id{randomHex(16), randomHex(32)};
    SecretMask::remember(id.installSecret);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    nlohmann::json j = {{"deviceId", id.deviceId}, {"installSecret", id.installSecret}};
    if (!writeFileAtomically(file, j.dump(2) + "\n")) {
        Log::warning("cannot keep the device identity in " + file.string() +
                     "; it lasts this launch only");
    }
    return id;
}

}  // namespace lapida::services
