// The tuning table's cutting rules and integer cells on any text a server could send.
#include <cstddef>
#include <cstdint>

#include "profile/TablaTienda.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    lapida::TablaTienda tabla;
    auto r = lapida::separarTabla(text, tabla);
    if (r.completo != r.error.empty()) __builtin_trap();
    for (const auto& [key, cells] : tabla)
        for (const auto& cell : cells) (void)lapida::leerEntero(cell);
    (void)lapida::leerEntero(text);
    return 0;
}
