/*
 * Answers every question about the upgrade tree from constant tables, without any state of its
 * own. Each branch lists its codes with the set of upgrades they own as a bit mask, and the masks
 * each upgrade requires. A purchase turns the code into its mask, tests the requirement, adds a
 * bit and looks the new mask up to find the next code. Index arithmetic rests on the order of
 * Mejoras, where a branch's values follow its "0" value without gaps.
 */
#include "profile/ReglasMejoras.h"

#include <array>
#include <span>

namespace lapida {

namespace {

// Bit k - 1 set: upgrade k owned.
constexpr unsigned bit(int k) { return 1u << (k - 1); }
// For k = 3 this is 8 - 1 = 7, binary 111: upgrades 1, 2 and 3.
constexpr unsigned hasta(int k) { return (1u << k) - 1; }  // upgrades 1 … k

// Tables are searched both ways, by code and by set, and the first match wins, so neither may
// appear twice in one table.
struct Estado {
    int codigo;
    unsigned poseidas;
};

// B, L and Es: the second and third in either order; 5 is "all but the last", 4 the whole branch.
constexpr Estado kDosEnMedio[] = {
    {0, 0}, {1, bit(1)}, {2, bit(1) | bit(2)}, {3, bit(1) | bit(3)}, {5, hasta(3)}, {4, hasta(4)},
};
// E: the second, third and fourth in any order; 9 is "all but the last", 5 the whole branch.
constexpr Estado kTresEnMedio[] = {
    {0, 0},
    {1, bit(1)},
    {2, bit(1) | bit(2)},
    {3, bit(1) | bit(3)},
    {4, bit(1) | bit(4)},
    {6, bit(1) | bit(2) | bit(4)},
    {7, bit(1) | bit(3) | bit(4)},
    {8, hasta(3)},
    {9, hasta(4)},
    {5, hasta(5)},
};
// R, V and Bom: a ladder, code n owning the first n.
constexpr Estado kEscalera[] = {{0, 0}, {1, hasta(1)}, {2, hasta(2)}, {3, hasta(3)}, {4, hasta(4)}};

// The span only views the constant arrays above. Requirements past the branch's last upgrade are 0
// and are not read.
struct InfoRama {
    std::string_view prefijo;
    int mejoras;
    Mejoras cero;
    std::span<const Estado> estados;
    // What each upgrade k needs owned first (element k - 1).
    std::array<unsigned, 5> requisitos;
};

// Rows stand in the order of Rama, whose value is the index, so callers must rule out Ninguna
// first. R takes the first three rungs of the ladder, which makes code 3 unknown there.
const InfoRama& info(Rama r) {
    static const InfoRama kInfo[kNumRamas] = {
        {"B", 4, Mejoras::B0, kDosEnMedio, {0, bit(1), bit(1), hasta(3), 0}},
        {"E", 5, Mejoras::E0, kTresEnMedio, {0, bit(1), bit(1), bit(1), hasta(4)}},
        {"L", 4, Mejoras::L0, kDosEnMedio, {0, bit(1), bit(1), hasta(3), 0}},
        {"R", 2, Mejoras::R0, std::span(kEscalera).first(3), {0, hasta(1), 0, 0, 0}},
        {"Es", 4, Mejoras::Es0, kDosEnMedio, {0, bit(1), bit(1), hasta(3), 0}},
        {"V", 4, Mejoras::V0, kEscalera, {0, hasta(1), hasta(2), hasta(3), 0}},
        {"Bom", 3, Mejoras::Bom0, std::span(kEscalera).first(4), {0, hasta(1), hasta(2), 0, 0}},
    };
    return kInfo[static_cast<int>(r)];
}

bool ramaReal(Rama r) {
    int i = static_cast<int>(r);
    return i >= 0 && i < kNumRamas;
}

// Empty means an unknown code, while 0 means a known code that owns nothing; codigoValido depends
// on the difference.
std::optional<unsigned> poseidasEn(Rama r, int codigo) {
    for (const Estado& e : info(r).estados)
        if (e.codigo == codigo) return e.poseidas;
    return std::nullopt;
}

// nombre indexes this by enum value, so the order must match Mejoras: "E0" is element 5, as E0 is
// 5.
constexpr std::string_view kNombres[kNumMejoras] = {
    "B0",  "B1",  "B2",  "B3",  "B4",  "E0",  "E1",  "E2",  "E3",   "E4",   "E5",
    "L0",  "L1",  "L2",  "L3",  "L4",  "R0",  "R1",  "R2",  "Es0",  "Es1",  "Es2",
    "Es3", "Es4", "V0",  "V1",  "V2",  "V3",  "V4",  "Bom0", "Bom1", "Bom2", "Bom3",
};

bool mejoraReal(Mejoras m) {
    int i = static_cast<int>(m);
    return i >= 0 && i < kNumMejoras;
}

}  // namespace

std::string_view prefijo(Rama rama) { return ramaReal(rama) ? info(rama).prefijo : std::string_view{}; }

int numMejoras(Rama rama) { return ramaReal(rama) ? info(rama).mejoras : 0; }

// Nothing is checked here: the branch must be real and k within 0 … numMejoras. For B, k = 5 would
// already give E0.
Mejoras mejoraDe(Rama rama, int k) {
    return static_cast<Mejoras>(static_cast<int>(info(rama).cero) + k);
}

Rama ramaDe(Mejoras m) {
    if (!mejoraReal(m)) return Rama::Ninguna;
    for (Rama r : kRamas) {
        int cero = static_cast<int>(info(r).cero);
        int i = static_cast<int>(m);
        // B covers 0 … 4 and E covers 5 … 10, so E3, with value 8, falls to E and has index 8 - 5
        // = 3.
        if (i >= cero && i <= cero + info(r).mejoras) return r;
    }
    return Rama::Ninguna;
}

int indiceEnRama(Mejoras m) {
    Rama r = ramaDe(m);
    if (r == Rama::Ninguna) return 0;
    return static_cast<int>(m) - static_cast<int>(info(r).cero);
}

std::string_view nombre(Mejoras m) {
    return mejoraReal(m) ? kNombres[static_cast<int>(m)] : std::string_view{};
}

std::optional<Mejoras> mejoraPorNombre(std::string_view texto) {
    for (int i = 0; i < kNumMejoras; ++i)
        if (kNombres[i] == texto) return static_cast<Mejoras>(i);
    return std::nullopt;
}

bool codigoValido(Rama rama, int codigo) { return ramaReal(rama) && poseidasEn(rama, codigo).has_value(); }

bool poseida(Rama rama, int codigo, int k) {
    // k is checked before bit(k) is formed, because k = 0 would shift by a negative amount.
    if (!ramaReal(rama) || k < 1 || k > info(rama).mejoras) return false;
    auto p = poseidasEn(rama, codigo);
    return p && (*p & bit(k)) != 0;
}

bool poseida(Mejoras m, int codigo) { return poseida(ramaDe(m), codigo, indiceEnRama(m)); }

bool comprable(Mejoras m, int codigo) { return codigoTrasCompra(m, codigo).has_value(); }

// B3 in code 1: the set 0001 meets the requirement 0001 and becomes 0101, which is code 3. Buying
// B2 next gives 0111, code 5, and B4 then gives 1111, code 4.
std::optional<int> codigoTrasCompra(Mejoras m, int codigo) {
    Rama r = ramaDe(m);
    int k = indiceEnRama(m);
    if (r == Rama::Ninguna || k == 0) return std::nullopt;
    auto p = poseidasEn(r, codigo);
    if (!p || (*p & bit(k))) return std::nullopt;
    unsigned req = info(r).requisitos[k - 1];
    if ((*p & req) != req) return std::nullopt;
    unsigned despues = *p | bit(k);
    for (const Estado& e : info(r).estados)
        if (e.poseidas == despues) return e.codigo;
    // With the present tables each allowed purchase finds its set. A set left out of a table would
    // make the upgrade that leads to it unbuyable.
    return std::nullopt;
}

}  // namespace lapida
