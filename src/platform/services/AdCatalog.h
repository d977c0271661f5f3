#pragma once
// The ad units the ads stand-in knows and the reward each pays, read from
// assets/ads/ad-units.json:
//   {"countdownSeconds": 5, "loadSeconds": 0.5,
//    "units": {"<unit id>": {"rewardType": "Monedas", "amount": 100}, ...}}
#include <filesystem>
#include <map>
#include <string>

namespace lapida::services {

struct AdUnit {
    std::string id;
    std::string rewardType;
    double amount = 0;
};

struct AdCatalog {
    double countdownSeconds = 5;  // how long an ad plays before it pays
    double loadSeconds = 0.5;     // how long a load takes
    std::map<std::string, AdUnit> units;

    const AdUnit* find(const std::string& id) const {
        auto it = units.find(id);
        return it == units.end() ? nullptr : &it->second;
    }

    /// Parses the file; false (with `error` set) when it is missing or malformed.
    static bool load(const std::filesystem::path& file, AdCatalog& out, std::string& error);
};

}  // namespace lapida::services
