#pragma once
// The objects the start-up leaves alive for every later scene (the profile for now), made
// directly when the game is started in a given scene.
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"

namespace lapida {
class DatosJugador;
}

namespace lapida::content {

/// The profile fields a run depends on, as the --profile file holds them.
nlohmann::json profileFields(const DatosJugador& dj);
/// Sets the fields `j` names; throws std::runtime_error (starting with `where`) on a wrong type.
void applyProfileFields(DatosJugador& dj, const nlohmann::json& j, const std::string& where);

/// Makes the profile (a new player, or the fields of `profileJson`) on an object that survives
/// scene loads. Throws std::runtime_error naming the file when it cannot be read.
GameObject& createProfile(Engine& engine, const std::optional<std::filesystem::path>& profileJson);

}  // namespace lapida::content
