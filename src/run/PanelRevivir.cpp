/*
 * Sets the coins button, its tint and its text from one check of the balance, so the three cannot
 * disagree. This happens each time the panel is enabled, and a balance that changes while it is
 * open is not picked up.
 */
#include "run/PanelRevivir.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "run/TextosPartida.h"

namespace lapida {

bool PanelRevivir::alcanza() const {
    const DatosJugador* dj = DatosJugador::Dj;
    return dj && dj->monedas > precio;
}

void PanelRevivir::onEnable() {
    const bool ok = alcanza();
    // Without a loaded profile the balance counts as zero, and alcanza() refuses as well.
    const int tengo = DatosJugador::Dj ? DatosJugador::Dj->monedas : 0;
    if (botonMonedas) botonMonedas->interactable = ok;
    if (fondoMonedas) fondoMonedas->setColor(ok ? Color{1, 1, 1, 1} : Color{0.45f, 0.45f, 0.45f, 0.8f});
    if (textoMonedas)
        textoMonedas->setText(
            ok ? textoPartida("RUN_REVIVE_COINS", "Revivir por {0} monedas", std::to_string(precio))
               : textoPartida("RUN_REVIVE_COINS_SHORT", "{0} monedas (tienes {1})",
                              std::to_string(precio), std::to_string(tengo)));
}

}  // namespace lapida
