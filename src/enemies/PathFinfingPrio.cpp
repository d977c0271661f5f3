/*
 * Records which enemy holds which waypoint. A request wins a free key, or one whose holder has
 * strictly lower priority, and the winner's myWayPoint is set here. The claims sit in a hash table
 * kept at most half full, so every probe meets a free slot and ends.
 */
#include "enemies/PathFinfingPrio.h"

#include <cstring>

#include "enemies/GenericEnemy.h"

namespace lapida {

PathFinfingPrio* PathFinfingPrio::pF = nullptr;

namespace {
// The bits of a float (memcpy, not std::bit_cast: the browser build's library lacks it).
std::uint64_t bitsOf(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

std::uint64_t hashKey(PointKey k) {
    // + 0.0f folds -0 into +0, which compare equal.
    const std::uint64_t a = bitsOf(k.x + 0.0f);
    const std::uint64_t b = bitsOf(k.y + 0.0f);
    std::uint64_t h = (a << 32 | b) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}
}  // namespace

std::size_t WaypointClaims::slotOf(PointKey k) const {
    // The size is 256 doubled some number of times, a power of two, so size - 1 works as a bit
    // mask.
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashKey(k) & mask;
    while (slots_[i].holder && !(slots_[i].key == k)) i = (i + 1) & mask;
    return i;
}

GenericEnemy** WaypointClaims::find(PointKey k) {
    if (slots_.empty()) return nullptr;
    Slot& s = slots_[slotOf(k)];
    return s.holder ? &s.holder : nullptr;
}

GenericEnemy* WaypointClaims::at(PointKey k) const {
    if (!slots_.empty())
        if (const Slot& s = slots_[slotOf(k)]; s.holder) return s.holder;
    throw std::out_of_range("no claim on that waypoint");
}

void WaypointClaims::set(PointKey k, GenericEnemy* holder) {
    // With 256 slots, the 129th claim doubles the table first. An empty table grows here too,
    // before slotOf needs a slot.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    Slot& s = slots_[slotOf(k)];
    if (!s.holder) ++size_;
    s.key = k;
    s.holder = holder;
}

void WaypointClaims::erase(PointKey k) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slotOf(k);
    if (!slots_[i].holder) return;
    slots_[i].holder = nullptr;
    --size_;
    // Moves back the entries after the hole that would no longer be found past it.
    for (std::size_t j = (i + 1) & mask; slots_[j].holder; j = (j + 1) & mask) {
        const std::size_t home = hashKey(slots_[j].key) & mask;
        // Both distances wrap through the mask. With the hole at 5 and an entry at 7, home 4 gives
        // 3 >= 2 and the entry moves; home 6 gives 1 < 2 and it stays, since a probe from 6 never
        // passes 5.
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            slots_[j].holder = nullptr;
            i = j;
        }
    }
}

void WaypointClaims::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    // set counts every entry again as it is rehashed.
    size_ = 0;
    for (const Slot& s : old)
        if (s.holder) set(s.key, s.holder);
}

bool PathFinfingPrio::consultarPunto(Vec3 punto, GenericEnemy* yo) {
    const PointKey key{punto.x, punto.y};
    if (GenericEnemy** holder = priorizador.find(key)) {
        if ((*holder)->prioridad >= yo->prioridad) return false;
        yo->myWayPoint = key;
        *holder = yo;
        return true;
    }
    priorizador.set(key, yo);
    yo->myWayPoint = key;
    return true;
}

}  // namespace lapida
