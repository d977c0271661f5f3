#pragma once
// The tuning table's text format and its readers' integer parse, kept free of the engine so the
// rules can be checked on their own.
//
// The table maps an upgrade key ("B1" … "Bom3") to the cells of its row, stored exactly as cut
// from the text. Cell 0 is the price, cell 1 the spawn weight (the bomb row: three weights as one
// quoted text), cell 2 the strength, cell 3 a short text nobody reads.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lapida {

/// Upgrade key → cells. Ordered, so walking it never depends on hashing.
using TablaTienda = std::map<std::string, std::vector<std::string>>;

struct ResultadoSeparacion {
    /// The whole text was read. False: the cut stopped at a malformed piece; the rows added
    /// before it stay in the table.
    bool completo = true;
    /// What stopped the cut (empty when complete).
    std::string error;
};

/// Cuts `data` into rows and adds them to `tabla`, with the shop's historic cutting rules:
/// split at every ":"; the first piece after the first colon names the first key (its fifth
/// character dropped, then its first two); every later piece is a row up to its first "]",
/// split at ",", the first cell losing its opening bracket and, with four cells or more, the
/// fourth losing its fourth character and then its first (a quoted two-letter text comes out
/// bare); the next key is the first quoted text after the row's "]".
///
/// Stops (completo = false) at a piece too short for its cuts, a row without its "]" or without
/// a quoted key after it (the last row needs neither), or a key already in the table. A text
/// without any colon adds nothing and is complete. Never throws.
ResultadoSeparacion separarTabla(std::string_view data, TablaTienda& tabla);

/// A cell read as a 32-bit decimal integer: optional blanks around, an optional sign, digits
/// (leading zeros allowed). Nothing for anything else or a value out of range.
std::optional<int> leerEntero(std::string_view celda);

}  // namespace lapida
