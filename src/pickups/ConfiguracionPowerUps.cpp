/*
 * Turns upgrade levels and table rows into active flags, weights and strengths, and supplies the
 * arithmetic for drawing an item from those weights. calcularConfiguracion visits the branches in
 * item order, and Lector writes any read failure into the same configuration object that is being
 * filled. A false result from a read therefore means "return conf as it stands", and the branches
 * after it stay inactive with weight 0. acumular then makes the weights searchable, and
 * buscarIndice maps a drawn number to an index.
 */
#include "pickups/ConfiguracionPowerUps.h"

#include <algorithm>
#include <climits>

namespace lapida {

namespace {

// Reads the cells of one item in order and remembers the first that fails.
class Lector {
  public:
    Lector(const TablaTienda& tabla, ConfiguracionPowerUps& conf) : tabla_(tabla), conf_(conf) {}

    // Null means the row is missing, which callers accept as "no data" rather than an error. The
    // pointer refers into the table, so the table must outlive its use.
    const std::vector<std::string>* fila(const std::string& clave) const {
        auto it = tabla_.find(clave);
        return it == tabla_.end() ? nullptr : &it->second;
    }

    /// Column `col` of the row as a whole number; false (and the configuration ends) otherwise.
    bool entero(const std::vector<std::string>& f, const std::string& clave, std::size_t col,
                int& out) {
        // Columns count from 0, so reading column 2 needs a row of at least three cells.
        if (f.size() <= col)
            return parar("la fila \"" + clave + "\" no tiene columna " + std::to_string(col));
        auto v = leerEntero(f[col]);
        if (!v)
            return parar("la columna " + std::to_string(col) + " de \"" + clave +
                         "\" no es un número: " + f[col]);
        out = *v;
        return true;
    }

    // Returns false on purpose, so that a failing read can record its message and leave in one
    // statement.
    bool parar(std::string texto) {
        conf_.completa = false;
        conf_.error = std::move(texto);
        return false;
    }

  private:
    const TablaTienda& tabla_;
    ConfiguracionPowerUps& conf_;
};

// The row of levels 1 to 4, and of level 5 the fourth one (the branches where code 5 means all
// but the last upgrade).
std::optional<std::string> filaHastaCuatro(const char* prefijo, int nivel) {
    if (nivel >= 1 && nivel <= 4) return prefijo + std::to_string(nivel);
    // Level 5 with prefix "Es" reads row "Es4"; level 6 yields no key, so the item is enabled but
    // keeps weight 0.
    if (nivel == 5) return std::string(prefijo) + "4";
    return std::nullopt;
}

// Weight from column 1 and strength from column 2 of one row, when the row exists.
bool pesoYFuerza(Lector& lector, const std::optional<std::string>& clave, int& peso,
                 std::optional<int>& fuerza) {
    if (!clave) return true;
    const auto* f = lector.fila(*clave);
    if (!f) return true;
    // The weight goes straight into the configuration, so it stays even when the strength in
    // column 2 then fails to read.
    if (!lector.entero(*f, *clave, 1, peso)) return false;
    // A temporary keeps the optional empty on failure; an empty strength tells the receiver to
    // keep its own value.
    int v = 0;
    if (!lector.entero(*f, *clave, 2, v)) return false;
    fuerza = v;
    return true;
}

// The bomb row's column 1, `"w2*w3*w4"`: cut at "*", the first piece without its opening quote,
// the last without its closing one.
std::vector<std::string> trozosBombas(const std::string& celda) {
    // For the cell "200*150*100" with its quotes, the cuts give "200 then 150 then 100", and
    // trimming leaves 200, 150 and 100.
    std::vector<std::string> trozos;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = celda.find('*', from);
        trozos.push_back(
            celda.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // The first character goes whatever it is, so the cell has to begin with its quote.
    if (!trozos.front().empty()) trozos.front().erase(0, 1);
    if (trozos.size() >= 3)
        if (auto q = trozos.back().rfind('"'); q != std::string::npos) trozos.back().erase(q, 1);
    return trozos;
}

}  // namespace

ConfiguracionPowerUps calcularConfiguracion(const NivelesMejoras& n, const TablaTienda& tabla) {
    using namespace items;
    ConfiguracionPowerUps conf;
    Lector lector(tabla, conf);
    auto& pesos = conf.posibilidadesObjetos;

    if (n.RamaEs >= 1) {
        conf.activos[Escudo] = true;
        if (!pesoYFuerza(lector, filaHastaCuatro("Es", n.RamaEs), pesos[Escudo], conf.shieldTime))
            return conf;
    }
    if (n.RamaR >= 1) {
        conf.activos[Reloj] = true;
        if (!pesoYFuerza(lector, "R" + std::to_string(n.RamaR), pesos[Reloj], conf.tiempoReloj))
            return conf;
    }
    if (n.RamaBom >= 1) {
        // One branch enables all three bombs, while their weights come separately from the pieces
        // of a single cell.
        conf.activos[BombaLapidas] = conf.activos[BombaMateria] = conf.activos[BombaTotal] = true;
        const std::string clave = "Bom" + std::to_string(n.RamaBom);
        if (const auto* f = lector.fila(clave)) {
            if (f->size() <= 1) {
                lector.parar("la fila \"" + clave + "\" no tiene columna 1");
                return conf;
            }
            const std::vector<std::string> trozos = trozosBombas((*f)[1]);
            // Relies on the three bomb indices being consecutive: piece 0 goes to index 2, piece 2
            // to index 4. Pieces past the third are ignored, and weights stored before a bad piece
            // remain.
            for (std::size_t k = 0; k < 3; ++k) {
                auto v = k < trozos.size() ? leerEntero(trozos[k]) : std::nullopt;
                if (!v) {
                    lector.parar("los pesos de \"" + clave + "\" no se leen: " + (*f)[1]);
                    return conf;
                }
                pesos[BombaLapidas + k] = *v;
            }
        }
    }
    if (n.RamaL >= 1) {
        conf.activos[Combustible] = true;
        if (!pesoYFuerza(lector, filaHastaCuatro("L", n.RamaL), pesos[Combustible],
                         conf.maxCombustible))
            return conf;
    }
    if (n.RamaB >= 1) {
        conf.activos[Botiquin] = true;
        // At levels 2 and 4 the full heal follows from the level alone, even if the row is
        // missing; level 5 needs row "B4" to exist.
        if (n.RamaB == 2 || n.RamaB == 4) conf.curacionCompleta = true;
        const auto clave = filaHastaCuatro("B", n.RamaB);
        if (n.RamaB == 5 && lector.fila(*clave)) conf.curacionCompleta = true;
        if (!pesoYFuerza(lector, clave, pesos[Botiquin], conf.curacionBotiquin)) return conf;
    }
    if (n.RamaV >= 1) {
        conf.activos[Vida] = true;
        std::optional<std::string> clave;
        // Above level 4 the key stays empty, so the item is active with weight 0.
        if (n.RamaV <= 4) clave = "V" + std::to_string(n.RamaV);
        if (!pesoYFuerza(lector, clave, pesos[Vida], conf.curacionVida)) return conf;
    }
    if (n.RamaE >= 1) {
        conf.activos[MunicionExplosiva] = true;
        // Weight and strength come from different rows here, and either row may be missing without
        // affecting the other.
        if (n.RamaE >= 8) {
            // Codes 8 and 9 own both E2 (more often) and E3 (more bullets).
            if (const auto* f = lector.fila("E2"))
                if (!lector.entero(*f, "E2", 1, pesos[MunicionExplosiva])) return conf;
            if (const auto* f = lector.fila("E3")) {
                int v = 0;
                if (!lector.entero(*f, "E3", 2, v)) return conf;
                conf.maxBalasExplo = v;
            }
        } else {
            std::string clave = "E" + std::to_string(n.RamaE);
            // Codes 6 and 7 share the rows of codes 2 and 3.
            if (n.RamaE == 6) clave = "E2";
            if (n.RamaE == 7) clave = "E3";
            if (!pesoYFuerza(lector, clave, pesos[MunicionExplosiva], conf.maxBalasExplo))
                return conf;
        }
    }
    return conf;
}

// Weights 100, 200 and 300 become 100, 300 and 600, followed by maxPos + 1. That last entry
// exceeds any draw up to maxPos, and the one before it is the total of the weights.
std::vector<int> acumular(const std::array<int, items::NUMOBJ>& pesos, int maxPos) {
    std::vector<int> a;
    a.reserve(pesos.size() + 1);
    // Table values come from outside: the sums saturate instead of overflowing.
    long long suma = 0;
    for (int w : pesos) {
        // The sum is done in long long, so adding one int to an already clamped value cannot
        // overflow before the clamp.
        suma =
            std::clamp(suma + w, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
        a.push_back(static_cast<int>(suma));
    }
    a.push_back(maxPos + 1);
    return a;
}

// With sums 100, 300, 600 and a draw of 250 over 0 to 2: the middle 300 is not below 250, so fin
// becomes 1; then 100 is below it, so ini becomes 1 and index 1 is returned.
int buscarIndice(const std::vector<int>& a, int num, int ini, int fin) {
    for (;;) {
        const int mid = (ini + fin) / 2;
        if (a[static_cast<std::size_t>(mid)] == num) return mid;
        if (ini >= fin) return ini;
        // The middle stays a candidate when its sum is larger. Rounding down keeps mid below fin
        // while ini < fin, so the range shrinks on each pass and the loop ends.
        if (a[static_cast<std::size_t>(mid)] < num)
            ini = mid + 1;
        else
            fin = mid;
    }
}

}  // namespace lapida
