/*
 * Gathers a run's numbers while it is played and turns them into one JSON object at the end. The
 * frame loop calls addFrame and observe after each frame, and json is called once the loop is
 * over. Points and the run count are kept here, because the score keeper may be gone by then; the
 * other counters are read from RunStats, the log, the profile and the online parts at the moment
 * json runs.
 */
#include "app/RunSummary.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numeric>

#include "core/RunStats.h"
#include "online/BugReporter.h"
#include "pickups/puntuacionEscena.h"
#include "profile/RecordsPendientes.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida {

// Needs a call every frame: the last score seen before a keeper goes away is the one that counts.
// The horde watch is fed first, so it also gets the frames without a keeper.
void RunSummary::observe() {
    horde_.observe();
    puntuacionEscena* pE = puntuacionEscena::pE;
    if (!pE) return;
    // A different object id means a new run. With runs of 120 and then 80 points, the second
    // keeper moves 120 into pointsBefore_ and points_ climbs to 80, so json reports 200.
    if (pE->gameObject().id() != keeperId_) {
        pointsBefore_ += points_;
        points_ = 0;
        keeperId_ = pE->gameObject().id();
        ++runs_;
    }
    points_ = pE->puntos;
}

std::string RunSummary::json(const std::string& scene, unsigned long long seed, double seconds, long long frames) const {
    const RunStats& s = RunStats::current();
    double mean = 0, p99 = 0;
    if (!frameMs_.empty()) {
        mean = std::accumulate(frameMs_.begin(), frameMs_.end(), 0.0) / static_cast<double>(frameMs_.size());
        std::vector<double> sorted = frameMs_;
        std::sort(sorted.begin(), sorted.end());
        // Truncation picks the index: 200 frames give 198, the second slowest, and 50 frames give
        // 49, the slowest. With no frames this is skipped and both timings stay 0.
        p99 = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size())))];
    }
    // Adding a half before the cast rounds to the nearest thousandth for values from zero up:
    // 16.6667 becomes 16667.2, then 16.667.
    auto round3 = [](double v) { return static_cast<double>(static_cast<long long>(v * 1000.0 + 0.5)) / 1000.0; };
    nlohmann::ordered_json j;
    j["scene"] = scene;
    j["seed"] = seed;
    j["seconds"] = round3(seconds);
    j["frames"] = frames;
    j["points"] = pointsBefore_ + points_;
    j["kills"] = s.kills;
    j["deaths"] = s.deaths;
    j["revives"] = s.revives;
    j["maxZombies"] = s.maxZombies;
    j["maxRanged"] = s.maxRanged;
    j["errors"] = Log::errorCount();
    j["meanFrameMs"] = round3(mean);
    j["p99FrameMs"] = round3(p99);
    j["shots"] = s.shots;
    j["explosions"] = s.explosions;
    j["tombstonesPlaced"] = s.tombstonesPlaced;
    j["tombstonesDug"] = s.tombstonesDug;
    j["rangedShots"] = s.rangedShots;
    j["pauses"] = s.pauses;
    j["runs"] = runs_;
    j["coinsEarned"] = s.coinsEarned;
    j["upgradesBought"] = s.upgradesBought;
    j["recordsSubmitted"] = RecordsPendientes::shared().enviados();
    // Without a reporter, as without a profile below, the fields are still printed with 0 or
    // false, so the set of keys stays the same.
    j["bugReportsSent"] = BugReporter::bugReporter ? BugReporter::bugReporter->sent() : 0;
    j["bugReportsPending"] = BugReporter::bugReporter ? BugReporter::bugReporter->pending() : 0;
    j["longestStandstill"] = round3(horde_.longest());
    // The profile at exit, and whether the backend has acknowledged all of it yet.
    j["coins"] = DatosJugador::Dj ? DatosJugador::Dj->monedas : 0;
    j["pendingSync"] = DatosJugador::Dj ? DatosJugador::Dj->pendienteDeEnvio() : false;
    j["pickups"] = {{"shield", s.pickups.shield}, {"clock", s.pickups.clock},   {"bombs", s.pickups.bombs},
                    {"fuel", s.pickups.fuel},     {"medkit", s.pickups.medkit}, {"lifeOrb", s.pickups.lifeOrb},
                    {"explosiveAmmo", s.pickups.explosiveAmmo}};
    // Sixteen hex digits and the terminator fill the 17 bytes. It goes out as text because many
    // JSON readers cannot hold a 64-bit number exactly; the key is left out when no hash was set.
    if (stateHash_) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(*stateHash_));
        j["stateHash"] = hex;
    }
    return j.dump();
}

}  // namespace lapida
