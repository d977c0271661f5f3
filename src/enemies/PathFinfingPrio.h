#pragma once
// The scene-wide registry of waypoint claims: two zombies do not head for the same waypoint at
// once unless the later one has the higher priority.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GenericEnemy;

/// A waypoint's (x, y) as floats; z is not part of it. Equal when both are exactly equal.
struct PointKey {
    float x = 0, y = 0;
    bool operator==(const PointKey&) const = default;
};

/// Waypoint -> holder, in one flat table (open addressing, linear probing): claims come and go
/// many times a second, and a node-based map would allocate for each.
class WaypointClaims {
  public:
    GenericEnemy** find(PointKey k);
    /// Adds or replaces the holder of `k`.
    void set(PointKey k, GenericEnemy* holder);
    void erase(PointKey k);
    GenericEnemy* at(PointKey k) const;
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

  private:
    struct Slot {
        PointKey key;
        GenericEnemy* holder = nullptr;  // null: free
    };
    std::size_t slotOf(PointKey k) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

class PathFinfingPrio : public Component {
  public:
    static PathFinfingPrio* pF;
    WaypointClaims priorizador;

    void awake() override { pF = this; }
    void onDestroy() override {
        if (pF == this) pF = nullptr;
    }
    /// Requests a claim on `punto` for `yo`; a holder of lower priority loses it without being
    /// told.
    bool consultarPunto(Vec3 punto, GenericEnemy* yo);
    /// Drops the entry of the key, whoever holds it now.
    void soltarPunto(PointKey myPoint) { priorizador.erase(myPoint); }
};

}  // namespace lapida
