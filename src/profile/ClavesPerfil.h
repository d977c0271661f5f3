#pragma once
// The profile's keys in the backend's user data and their text encodings: integers in plain
// decimal, booleans "True"/"False" (read back in any case).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/BackendService.h"
#include "profile/TablaTienda.h"

namespace lapida {

class DatosJugador;

/// "Monedas", the seven branches, "GradoMulti", "CantiMulti".
std::map<std::string, std::string> lotePrincipal(const DatosJugador& dj);
/// "RecompensaDiaria", "AdsSeen", "FirstGame".
std::map<std::string, std::string> loteBanderas(const DatosJugador& dj, int adsSeen);

/// Integers are read with the tuning table's decimal parse (leerEntero, TablaTienda.h).
std::optional<bool> leerBooleano(std::string_view text);
inline std::string escribirBooleano(bool b) { return b ? "True" : "False"; }

/// Reads every key of the table that is present into its field. A malformed value keeps the
/// field's value and logs a warning naming the key; a missing key keeps the field silently.
/// Answers how many values were malformed.
int leerDatosUsuario(const std::map<std::string, services::UserDataRecord>& data, DatosJugador& dj,
                     int& adsSeen);

}  // namespace lapida
