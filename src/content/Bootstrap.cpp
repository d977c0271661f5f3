/*
 * Creates the player's profile object and converts between its fields and JSON. createProfile
 * makes the object and, when given a file, loads it through applyProfileFields, which checks types
 * as it goes. profileFields is the way back, from a profile to JSON. Bad input is thrown as a
 * runtime_error whose text names the source, and runGame prints it and stops.
 */
#include "content/Bootstrap.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/log/Log.h"
#include "profile/DatosJugador.h"
#include "profile/ReglasMejoras.h"

namespace lapida::content {

namespace {

void loadProfileFields(DatosJugador& dj, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("profile file " + file.string() + " cannot be opened");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        // The parser's own error is wrapped so that the message also says which file was at fault.
        throw std::runtime_error("profile file " + file.string() + " is not valid JSON: " + e.what());
    }
    applyProfileFields(dj, j, "profile file " + file.string());
}

}  // namespace

// Keys that are absent leave their field alone, so a file may hold just the few it wants to set.
// Fields are written one by one as they are read: with a good "monedas" and a text in "RamaB", the
// coins are already changed when the exception leaves.
void applyProfileFields(DatosJugador& dj, const nlohmann::json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + " must hold a JSON object");
    auto readInt = [&](const char* key, int& field) {
        if (!j.contains(key)) return;
        // A number written with a decimal point, such as 50.0, is refused too, since the parser
        // stores it as a float.
        if (!j[key].is_number_integer()) throw std::runtime_error(where + ": " + key + " must be an integer");
        field = j[key].get<int>();
    };
    auto readBool = [&](const char* key, bool& field) {
        if (!j.contains(key)) return;
        if (!j[key].is_boolean()) throw std::runtime_error(where + ": " + key + " must be true or false");
        field = j[key].get<bool>();
    };
    readInt("monedas", dj.monedas);
    readInt("RamaB", dj.RamaB);
    readInt("RamaE", dj.RamaE);
    readInt("RamaL", dj.RamaL);
    readInt("RamaR", dj.RamaR);
    readInt("RamaEs", dj.RamaEs);
    readInt("RamaV", dj.RamaV);
    readInt("RamaBom", dj.RamaBom);
    // A code the shop never stores (R3, B6, ...) still enables its power-up but rarely reads a
    // row of the table, so the item never drops: said once, as a test profile is easy to get wrong.
    const std::pair<Rama, int> codigos[] = {
        {Rama::B, dj.RamaB},   {Rama::E, dj.RamaE}, {Rama::L, dj.RamaL},    {Rama::R, dj.RamaR},
        {Rama::Es, dj.RamaEs}, {Rama::V, dj.RamaV}, {Rama::Bom, dj.RamaBom}};
    // Checks the values now in the profile, whether or not the JSON set them. An unknown code is
    // logged and kept; it does not stop the load.
    for (const auto& [rama, codigo] : codigos)
        if (!codigoValido(rama, codigo))
            Log::warning(where + ": Rama" + std::string(prefijo(rama)) + " " +
                         std::to_string(codigo) + " is not one of the branch's state codes");
    readInt("gradoMultiplicador", dj.gradoMultiplicador);
    readInt("cantidadMultiplicador", dj.cantidadMultiplicador);
    readBool("recompensaDiaria", dj.recompensaDiaria);
    readBool("firstGame", dj.firstGame);
    readInt("map1_Puntuation", dj.map1_Puntuation);
    readInt("map1_Time", dj.map1_Time);
    readInt("map2_Puntuation", dj.map2_Puntuation);
    readInt("map2_Time", dj.map2_Time);
    // Unlike the fields above, a username of the wrong type is skipped without an error.
    if (j.contains("username") && j["username"].is_string()) dj.username = j["username"].get<std::string>();
}

// The keys must match those applyProfileFields reads, so that its output can be loaded again; a
// new profile field has to be added to both.
nlohmann::json profileFields(const DatosJugador& dj) {
    return {{"monedas", dj.monedas},
            {"RamaB", dj.RamaB},
            {"RamaE", dj.RamaE},
            {"RamaL", dj.RamaL},
            {"RamaR", dj.RamaR},
            {"RamaEs", dj.RamaEs},
            {"RamaV", dj.RamaV},
            {"RamaBom", dj.RamaBom},
            {"gradoMultiplicador", dj.gradoMultiplicador},
            {"cantidadMultiplicador", dj.cantidadMultiplicador},
            {"recompensaDiaria", dj.recompensaDiaria},
            {"firstGame", dj.firstGame},
            {"map1_Puntuation", dj.map1_Puntuation},
            {"map1_Time", dj.map1_Time},
            {"map2_Puntuation", dj.map2_Puntuation},
            {"map2_Time", dj.map2_Time},
            {"username", dj.username}};
}

// The object is marked to survive scene loads because a direct start creates it before loading its
// scene. Without a file the component is left as it was built.
GameObject& createProfile(Engine& engine, const std::optional<std::filesystem::path>& profileJson) {
    GameObject& o = engine.createObject("DatosJugador");
    auto& dj = o.addComponent<DatosJugador>();
    engine.dontDestroyOnLoad(&o);
    if (profileJson) {
        // Switched off before the first field is loaded, so it already holds if the load throws.
        dj.usarAlmacenDelJuego = false;  // a test profile must not become the player's
        loadProfileFields(dj, *profileJson);
    }
    return o;
}

}  // namespace lapida::content
