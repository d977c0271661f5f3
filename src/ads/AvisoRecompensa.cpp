#include "ads/AvisoRecompensa.h"

namespace lapida {

// The main menu's controller answers these once it exists; until then a reward is paid unseen.
void avisarRecompensa(TipoAviso, const std::string&) {}
void refrescarDuplicador() {}

}  // namespace lapida
