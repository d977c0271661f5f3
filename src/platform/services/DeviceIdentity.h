#pragma once
// The device's id and install secret: made once at random (128 and 256 bits) and kept in the
// data folder, readable by its owner only. The id names the device to the backend; the secret
// proves it, so a known id alone cannot be replayed to take the account.
#include <filesystem>
#include <string>

namespace lapida::services {

struct DeviceIdentity {
    std::string deviceId;       // 32 hex digits
    std::string installSecret;  // 64 hex digits

    /// Reads "<dataDir>/device-identity.json", making it when it is missing. A damaged file is
    /// set aside as "<file>.corrupt" and a new identity is made (a warning is logged), which
    /// means a new account for this device unless it was linked to Google.
    static DeviceIdentity loadOrCreate(const std::filesystem::path& dataDir);
};

}  // namespace lapida::services
