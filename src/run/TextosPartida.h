#pragma once
// The run's own texts that carry a number ("you have {0}"): the language file's text for the key
// with "{0}" and "{1}" filled in, or the Spanish text when no language file is loaded (a run started
// straight from the command line).
#include <string>
#include <string_view>

namespace lapida {

std::string textoPartida(std::string_view key, std::string_view espanol, std::string_view v0 = {},
                         std::string_view v1 = {});

}  // namespace lapida
