/*
 * Makes the character's bar at start and a tombstone's bar for each crearBarra message, handing
 * the new bar back through EncontrarBarra.
 */
#include "enemies/IniCanvas.h"

namespace lapida {

void IniCanvas::start() {
    if (barra) Engine::get().instantiate(barra, pos ? pos : &gameObject());
}

// A payload of another type gives a null cast and is ignored.
void IniCanvas::onMessage(std::string_view name, const std::any& arg) {
    if (name == "crearBarra")
        if (auto* d = std::any_cast<BarraLapidaDatos>(&arg)) crearBarra(*d);
}

void IniCanvas::crearBarra(const BarraLapidaDatos& d) {
    if (!barraLapida) return;
    GameObject& b = Engine::get().instantiate(barraLapida, d.posicion - Vec3{0, 0.6f, 0}, 0, &gameObject());
    b.setName("BarraLapida" + std::to_string(d.idLapida));
    aux = &b;
    lapida = d.lapida;
    if (d.lapida) d.lapida->sendMessage("EncontrarBarra", &b);
}

}  // namespace lapida
