#pragma once
// The tuning-table fetcher as the start-up leaves it: an object that survives scene loads, with
// the warning banner a failed fetch shows. Also the direct start of a scene (`--scene`), which
// waits until the table has settled so the run's power-ups see it.
#include <string>

#include "platform/engine/Engine.h"

namespace lapida::content {

/// Makes "ObtencionDatosTienda" (persistent) and its hidden warning "WarningInternet" (a
/// persistent canvas: a banner at the top of the screen with a close button). The fetch goes to
/// the online services' tuning-table address unless `direccion` is given.
GameObject& createTuningTableFetcher(Engine& engine, std::string direccion = {});

/// Loads `scene` once the fetcher has an answer, a malformed text or a network failure (at once
/// when there is no fetcher).
void loadSceneWhenTableSettles(Engine& engine, std::string scene);

}  // namespace lapida::content
