#pragma once
// The tuning-table fetcher as the start-up leaves it: an object that survives scene loads, with
// the warning banner a failed fetch shows. Also the wait of a direct start of a scene
// (`--scene`), so that the run's power-ups see the table.
#include <string>

#include "platform/engine/Engine.h"

namespace lapida::content {

/// Makes "ObtencionDatosTienda" (persistent) and its hidden warning "WarningInternet" (a
/// persistent canvas: a banner at the top of the screen with a close button). The fetch goes to
/// the online services' tuning-table address unless `direccion` is given.
GameObject& createTuningTableFetcher(Engine& engine, std::string direccion = {});

/// Runs frames of zero length until `fetcher` (made by createTuningTableFetcher) has an answer,
/// a malformed text or a network failure, for at most `maxRealSeconds` of wall-clock time. No
/// game time passes, so a seeded run that starts afterwards is the same however long the answer
/// took (only the frame count moves on). False, with a warning, when the time ran out.
bool waitForTuningTable(Engine& engine, GameObject& fetcher, double maxRealSeconds = 15);

}  // namespace lapida::content
