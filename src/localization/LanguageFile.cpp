/*
 * Cuts the text at its quotes into views and walks them four pieces at a time; only the returned
 * entries own their characters.
 */
#include "localization/LanguageFile.h"

namespace lapida {

LanguageEntries scanLanguageSection(std::string_view text, std::string_view code) {
    std::vector<std::string_view> p;
    std::size_t from = 0;
    for (;;) {
        std::size_t q = text.find('"', from);
        p.push_back(text.substr(from, q == std::string_view::npos ? std::string_view::npos : q - from));
        if (q == std::string_view::npos) break;
        from = q + 1;
    }
    LanguageEntries out;
    std::size_t c = 0;
    while (c < p.size() && p[c] != code) ++c;
    if (c == p.size()) return out;
    // With {"A": "x"} after the code at c = 1, p[3] is A and p[5] is x; c becomes 5 and the brace
    // in p[6] ends the section.
    while (c + 1 < p.size() && p[c + 1].find('}') == std::string_view::npos) {
        if (c + 4 >= p.size()) break;  // the file ends inside an entry
        out.emplace_back(std::string(p[c + 2]), std::string(p[c + 4]));
        c += 4;
    }
    return out;
}

}  // namespace lapida
