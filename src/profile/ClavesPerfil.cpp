/*
 * Turns the player's profile into key and text pairs for the backend, and reads such pairs back
 * into the profile. The two batch builders cover separate keys, and leerDatosUsuario reads the
 * keys of both. A key must be spelled the same on both sides, or a saved value is not found again.
 * The count of ads seen is passed on its own because it is not taken from the profile object.
 */
#include "profile/ClavesPerfil.h"

#include <cctype>

#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida {

std::map<std::string, std::string> lotePrincipal(const DatosJugador& dj) {
    return {{"Monedas", std::to_string(dj.monedas)},
            {"RamaB", std::to_string(dj.RamaB)},
            {"RamaE", std::to_string(dj.RamaE)},
            {"RamaL", std::to_string(dj.RamaL)},
            {"RamaR", std::to_string(dj.RamaR)},
            {"RamaEs", std::to_string(dj.RamaEs)},
            {"RamaV", std::to_string(dj.RamaV)},
            {"RamaBom", std::to_string(dj.RamaBom)},
            {"GradoMulti", std::to_string(dj.gradoMultiplicador)},
            {"CantiMulti", std::to_string(dj.cantidadMultiplicador)}};
}

std::map<std::string, std::string> loteBanderas(const DatosJugador& dj, int adsSeen) {
    return {{"RecompensaDiaria", escribirBooleano(dj.recompensaDiaria)},
            {"AdsSeen", std::to_string(adsSeen)},
            {"FirstGame", escribirBooleano(dj.firstGame)}};
}

// Accepts only the two whole words: "TRUE" gives true, while "1" or " true" gives no value.
std::optional<bool> leerBooleano(std::string_view text) {
    std::string low;
    // The cast matters because tolower is undefined for negative char values.
    for (char c : text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low == "true") return true;
    if (low == "false") return false;
    return std::nullopt;
}

int leerDatosUsuario(const std::map<std::string, services::UserDataRecord>& data, DatosJugador& dj,
                     int& adsSeen) {
    int malos = 0;
    // Counts and logs one bad value; the text is cut to 40 characters to keep the log line short.
    auto aviso = [&](const char* key, const std::string& value) {
        ++malos;
        Log::warning(std::string("Valor mal formado en \"") + key + "\" (\"" + value.substr(0, 40) +
                     "\"); se mantiene el valor actual");
    };
    // A missing key returns before the parse, so it is not counted. With "Monedas" set to "abc"
    // and "RamaB" absent, both fields keep their values and the final answer is 1.
    auto entero = [&](const char* key, int& field) {
        auto it = data.find(key);
        if (it == data.end()) return;
        if (auto v = leerEntero(it->second.value))
            field = *v;
        else
            aviso(key, it->second.value);
    };
    auto booleano = [&](const char* key, bool& field) {
        auto it = data.find(key);
        if (it == data.end()) return;
        if (auto v = leerBooleano(it->second.value))
            field = *v;
        else
            aviso(key, it->second.value);
    };
    // In the order the key table gives.
    entero("Monedas", dj.monedas);
    entero("RamaB", dj.RamaB);
    entero("RamaE", dj.RamaE);
    entero("RamaEs", dj.RamaEs);
    entero("RamaL", dj.RamaL);
    entero("RamaR", dj.RamaR);
    entero("RamaV", dj.RamaV);
    entero("RamaBom", dj.RamaBom);
    entero("GradoMulti", dj.gradoMultiplicador);
    entero("CantiMulti", dj.cantidadMultiplicador);
    entero("AdsSeen", adsSeen);
    booleano("RecompensaDiaria", dj.recompensaDiaria);
    booleano("FirstGame", dj.firstGame);
    return malos;
}

}  // namespace lapida
