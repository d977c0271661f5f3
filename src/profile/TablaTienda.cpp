/*
 * Cuts the table's text into rows by the position of separators, and reads single cells as
 * integers. After the first ':' each piece but the first holds a row and, behind its ']', the
 * quoted key of the next row, so a key found in one turn names the row stored in the following
 * one. Reading stops at the first fault and leaves the earlier rows in the table.
 */
#include "profile/TablaTienda.h"

#include <cstdint>

namespace lapida {

namespace {

// Every piece between separators, empty ones included.
std::vector<std::string_view> partir(std::string_view s, char sep) {
    // There is at least one piece even for empty input, so callers may index element 0 unchecked.
    // The pieces are views into s and must not outlive its text.
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

ResultadoSeparacion fallo(std::string texto) {
    return {false, std::move(texto)};
}

std::string numeroDeTrozo(std::size_t i) {
    return "trozo " + std::to_string(i);
}

}  // namespace

ResultadoSeparacion separarTabla(std::string_view data, TablaTienda& tabla) {
    const std::vector<std::string_view> trozos = partir(data, ':');
    const std::size_t n = trozos.size();
    std::string clave;
    // Text with fewer than three pieces yields no row and no fault, which is why callers look for
    // "B1" themselves.
    for (std::size_t i = 1; i < n; ++i) {
        const std::vector<std::string_view> segmentos = partir(trozos[i], ']');
        const std::string_view s0 = segmentos[0];
        if (i == 1) {
            if (s0.size() < 5)
                return fallo(numeroDeTrozo(i) + ": la primera clave es demasiado corta");
            std::string k(s0);
            // The first piece, such as {"B1" with its brace and quotes, becomes B1. Index 4 goes
            // first, since removing the front would shift it.
            k.erase(4, 1);
            k.erase(0, 2);
            clave = std::move(k);
            continue;
        }
        std::vector<std::string> celdas;
        for (std::string_view c : partir(s0, ',')) celdas.emplace_back(c);
        if (celdas[0].empty())
            return fallo(numeroDeTrozo(i) + ": fila vacía para \"" + clave + "\"");
        // Drops the row's opening character: [10 becomes 10.
        celdas[0].erase(0, 1);
        if (celdas.size() >= 4) {
            std::string& c3 = celdas[3];
            if (c3.size() < 4)
                return fallo(numeroDeTrozo(i) + ": la cuarta celda de \"" + clave +
                             "\" es demasiado corta");
            // Removes the fourth character, then the first, so "75" in quotes becomes 75.
            c3.erase(3, 1);
            c3.erase(0, 1);
        }
        // emplace does not overwrite, so a key that was in the table before this call also stops
        // the reading.
        if (!tabla.emplace(clave, std::move(celdas)).second)
            return fallo(numeroDeTrozo(i) + ": la clave \"" + clave + "\" está repetida");
        if (i == n - 1) break;
        if (segmentos.size() < 2)
            return fallo(numeroDeTrozo(i) + ": la fila de \"" + clave + "\" no se cierra con ]");
        const std::vector<std::string_view> comillas = partir(segmentos[1], '"');
        if (comillas.size() < 2)
            return fallo(numeroDeTrozo(i) + ": no hay clave entre comillas tras \"" + clave + "\"");
        // From ,"B2" the quotes cut a comma, B2 and an empty piece; element 1 is the key.
        clave = std::string(comillas[1]);
    }
    return {};
}

std::optional<int> leerEntero(std::string_view celda) {
    auto blanco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t a = 0, b = celda.size();
    while (a < b && blanco(celda[a])) ++a;
    while (b > a && blanco(celda[b - 1])) --b;
    if (a == b) return std::nullopt;
    bool negativo = false;
    if (celda[a] == '+' || celda[a] == '-') {
        negativo = celda[a] == '-';
        ++a;
    }
    if (a == b) return std::nullopt;
    std::int64_t v = 0;
    for (std::size_t i = a; i < b; ++i) {
        const char c = celda[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Checked at each digit, so a long run of digits cannot overflow v. 2147483648 passes here
        // only for the sake of its negative, and the test after the sign rejects it when positive.
        if (v > std::int64_t{2147483648}) return std::nullopt;
    }
    if (negativo) v = -v;
    if (v > std::int64_t{2147483647}) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace lapida
