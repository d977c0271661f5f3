/*
 * Picks the text for a key, translated when possible and Spanish otherwise, then fills in its two
 * placeholders.
 */
#include "run/TextosPartida.h"

#include "localization/LocalizationService.h"

namespace lapida {

std::string textoPartida(std::string_view key, std::string_view espanol, std::string_view v0,
                         std::string_view v1) {
    std::string t(espanol);
    if (LocalizationService* l = LocalizationService::Instance; l && LocalizationService::initialized())
        if (auto it = l->translations.find(key); it != l->translations.end()) t = it->second;
    // Just the first "{0}" is replaced, and an empty value erases it: "tienes {0}" with "5"
    // becomes "tienes 5".
    if (auto i = t.find("{0}"); i != std::string::npos) t.replace(i, 3, v0);
    if (auto i = t.find("{1}"); i != std::string::npos) t.replace(i, 3, v1);
    return t;
}

}  // namespace lapida
