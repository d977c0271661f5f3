#pragma once
// Counts the power-ups the character collects, by kind, for the run's summary, and tells a
// player's eye (the bot) which items are still there to take. The effects belong to the items'
// and the character's own components; these only watch the same contacts.
#include "platform/engine/Component.h"

namespace lapida {

/// On every power-up on the map.
class RecuentoRecogidas : public Component {
  public:
    enum class Tipo { Escudo, Reloj, Bomba, Combustible, Botiquin, Vida, MunicionExplosiva };
    Tipo tipo = Tipo::Botiquin;

    /// Counts the item when the character's own collider touches it.
    void onTriggerEnter2D(Collider2D& other) override;
    /// Not taken yet (a taken clock stays on the map, unseen, until its freeze ends).
    bool disponible() const { return !contado_; }
    /// Counts this item once, however many contacts report it.
    void recoger();
    /// Taken by the character's components (heals, fuel, ammunition) rather than by its own.
    bool loTomaElPersonaje() const;

    /// Adds one collected item of `tipo` to the run's counts.
    static void contar(Tipo tipo);

  private:
    bool contado_ = false;
};

/// On the character: heals, fuel and ammunition are taken by the character's components, which
/// remove the item at once, so the item itself may never hear the contact. This hears it on the
/// character's side, also through colliders on its body (the shield bubble).
class RecogidasPersonaje : public Component {
  public:
    void onTriggerEnter2D(Collider2D& other) override;
};

}  // namespace lapida
