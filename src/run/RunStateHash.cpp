/*
 * Folds the state of a run into one 64-bit number by feeding raw bytes to a running hash. Bodies
 * go in first, then health, score and pool sizes. Each byte is mixed into the result of those
 * before it, so the order of these steps, and the order in which the engine returns the bodies,
 * are part of the result.
 */
#include "run/RunStateHash.h"

#include <bit>
#include <cstring>

#include "pickups/puntuacionEscena.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/CharacController.h"
#include "run/Pull.h"

namespace lapida {

namespace {
// FNV-1a over the exact bits: -0 and 0 differ, as they would in what comes after.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    void f(float v) { bytes(&v, sizeof v); }
    void d(double v) { bytes(&v, sizeof v); }
    void i(std::int64_t v) { bytes(&v, sizeof v); }
};
}  // namespace

std::uint64_t runStateHash(const Engine& engine) {
    Fnv h;
    bool any = false;
    for (const Rigidbody2D* rb : engine.findObjectsOfType<Rigidbody2D>()) {
        Vec2 p = rb->position(), v = rb->velocity();
        h.f(p.x);
        h.f(p.y);
        h.f(v.x);
        h.f(v.y);
        // Only a body or the score keeper counts as a run; a character or a pool alone still gives
        // 0.
        any = true;
    }
    if (const auto* c = engine.findObjectOfType<CharacController>()) h.f(c->health);
    if (const puntuacionEscena* pE = puntuacionEscena::pE) {
        h.i(pE->puntos);
        h.f(pE->tiempo);
        any = true;
    }
    if (const Pull* pool = engine.findObjectOfType<Pull>()) {
        // Sizes are widened to 64 bits so the bytes fed in do not depend on the width of size_t.
        // Reordering this list changes the hash.
        for (std::size_t n : {pool->esqueLibres.size(), pool->esqueUsados.size(), pool->rangeLibres.size(),
                              pool->rangeUsados.size(), pool->lapidasLibres.size(), pool->lapidasUsadas.size(),
                              pool->bala0Libres.size(), pool->bala0Usadas.size(), pool->balaExplosivaLibres.size(),
                              pool->balaExplosivaUsadas.size(), pool->balasEnemigasLibres.size(),
                              pool->balasEnemigasUsadas.size()})
            h.i(static_cast<std::int64_t>(n));
    }
    return any ? h.h : 0;
}

}  // namespace lapida
