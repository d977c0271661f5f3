/*
 * Two contact routes, the item's own trigger and the character's, end in recoger. Its flag lets
 * only the first one through to the run's counts, so both may report the same item in either
 * order.
 */
#include "pickups/RecuentoRecogidas.h"

#include "core/RunStats.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"

namespace lapida {

void RecuentoRecogidas::contar(Tipo tipo) {
    RunStats::Pickups& p = RunStats::current().pickups;
    switch (tipo) {
        case Tipo::Escudo:
            ++p.shield;
            break;
        case Tipo::Reloj:
            ++p.clock;
            break;
        case Tipo::Bomba:
            ++p.bombs;
            break;
        case Tipo::Combustible:
            ++p.fuel;
            break;
        case Tipo::Botiquin:
            ++p.medkit;
            break;
        case Tipo::Vida:
            ++p.lifeOrb;
            break;
        case Tipo::MunicionExplosiva:
            ++p.explosiveAmmo;
            break;
    }
}

// Shield, clock and bomb are left out, so a contact heard on the character's side does not count
// them; they rely on the item's own trigger.
bool RecuentoRecogidas::loTomaElPersonaje() const {
    return tipo == Tipo::Combustible || tipo == Tipo::Botiquin || tipo == Tipo::Vida ||
           tipo == Tipo::MunicionExplosiva;
}

void RecuentoRecogidas::recoger() {
    if (contado_) return;
    // Set before counting, and never reset: disponible reports the item as gone from here on.
    contado_ = true;
    contar(tipo);
}

void RecuentoRecogidas::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("Player")) recoger();
}

void RecogidasPersonaje::onTriggerEnter2D(Collider2D& other) {
    if (auto* r = other.gameObject().getComponent<RecuentoRecogidas>())
        if (r->loTomaElPersonaje()) r->recoger();
}

}  // namespace lapida
