#pragma once
// What a run's power-ups are, worked out from the owned upgrades and the tuning table: which
// items can drop, their weights out of 10000, and the strengths the spawner hands to the
// character. Kept free of scene objects so the rules can be checked on their own.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "profile/TablaTienda.h"

namespace lapida {

/// The seven branch state codes of the profile.
struct NivelesMejoras {
    int RamaB = 0, RamaE = 0, RamaL = 0, RamaR = 0, RamaEs = 0, RamaV = 0, RamaBom = 0;
};

/// Item indices, in the order of the spawner's templates.
namespace items {
constexpr int Escudo = 0;
constexpr int Reloj = 1;
constexpr int BombaLapidas = 2;
constexpr int BombaMateria = 3;
constexpr int BombaTotal = 4;
constexpr int Combustible = 5;
constexpr int Botiquin = 6;
constexpr int Vida = 7;
constexpr int MunicionExplosiva = 8;
constexpr int NUMOBJ = 9;
}  // namespace items

/// The outcome of the configuration. Strengths are set only where a row gave them; the
/// character keeps its own value for the others.
struct ConfiguracionPowerUps {
    std::array<bool, items::NUMOBJ> activos{};
    std::array<int, items::NUMOBJ> posibilidadesObjetos{};
    std::optional<int> shieldTime, tiempoReloj, maxCombustible, curacionBotiquin, curacionVida,
        maxBalasExplo;
    /// Only ever set to true (a medkit heals fully).
    bool curacionCompleta = false;
    /// False: a cell could not be read; what came before it stands and no drop is scheduled.
    bool completa = true;
    std::string error;
};

/// Goes through the nine items in index order: an item whose branch is owned is enabled, its
/// row chosen by the branch level, column 1 giving its weight and column 2 its strength. A
/// level without a row, or a row missing from the table, leaves the weight at 0. The first
/// unreadable cell (too few cells, not a whole number) ends the configuration there.
ConfiguracionPowerUps calcularConfiguracion(const NivelesMejoras& niveles,
                                            const TablaTienda& tabla);

/// Running sums of the weights (saturating), then maxPos + 1: one entry more than weights.
std::vector<int> acumular(const std::array<int, items::NUMOBJ>& pesos, int maxPos);

/// Halving search over running sums `a` for the draw `num` between `ini` and `fin`: an exact
/// hit answers at once, otherwise the first index whose sum is ≥ num (for positive weights).
int buscarIndice(const std::vector<int>& a, int num, int ini, int fin);

}  // namespace lapida
