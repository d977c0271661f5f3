#pragma once
// The upgrade tree's rules, free of the engine: the seven branches, their upgrades, the state
// code the profile keeps per branch, what may be bought in which state and the code a purchase
// leads to.
//
// A state code is not a counter. In the branches B, L and Es the two middle upgrades can be
// bought in either order and in E the three middle ones, so each code stands for a set of owned
// upgrades (the table in ReglasMejoras.cpp). A code outside a branch's list owns nothing and
// allows nothing.
#include <optional>
#include <string_view>

namespace lapida {

enum class Rama { B = 0, E = 1, L = 2, R = 3, Es = 4, V = 5, Bom = 6, Ninguna = 7 };

/// Every upgrade; the values named with 0 stand for "nothing of the branch" and are never bought.
/// A value's name is its key in the tuning table and in the equipment texts.
enum class Mejoras {
    B0, B1, B2, B3, B4,
    E0, E1, E2, E3, E4, E5,
    L0, L1, L2, L3, L4,
    R0, R1, R2,
    Es0, Es1, Es2, Es3, Es4,
    V0, V1, V2, V3, V4,
    Bom0, Bom1, Bom2, Bom3,
};

inline constexpr int kNumRamas = 7;
inline constexpr int kNumMejoras = 33;
/// The branches in their enumeration order (B … Bom).
inline constexpr Rama kRamas[kNumRamas] = {Rama::B, Rama::E, Rama::L, Rama::R, Rama::Es, Rama::V, Rama::Bom};

/// The branch's key prefix: "B", "E", "L", "R", "Es", "V", "Bom"; "" for Ninguna.
std::string_view prefijo(Rama rama);
/// How many buyable upgrades the branch holds (4, 5, 4, 2, 4, 4, 3); 0 for Ninguna.
int numMejoras(Rama rama);
/// The upgrade k (1 … numMejoras) of a branch; k = 0 gives the branch's "0" value.
Mejoras mejoraDe(Rama rama, int k);

Rama ramaDe(Mejoras m);
/// Position inside the branch: 0 for the "0" values, 1 … numMejoras for the rest.
int indiceEnRama(Mejoras m);
/// "B1", "Es3", "Bom0" …
std::string_view nombre(Mejoras m);
/// The upgrade named exactly `texto`, if any.
std::optional<Mejoras> mejoraPorNombre(std::string_view texto);

/// `codigo` is one of the branch's state codes.
bool codigoValido(Rama rama, int codigo);
/// Upgrade k (1-based) is owned in state `codigo` (false for an unknown code).
bool poseida(Rama rama, int codigo, int k);
bool poseida(Mejoras m, int codigo);
/// The upgrade may be bought in state `codigo` of its branch: not owned and its prerequisites
/// owned. Never for the "0" values or an unknown code.
bool comprable(Mejoras m, int codigo);
/// The branch's code once `m` has been bought in state `codigo`; nothing when not buyable.
std::optional<int> codigoTrasCompra(Mejoras m, int codigo);

}  // namespace lapida
