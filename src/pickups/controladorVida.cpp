/*
 * Moves the orb by a fixed step per frame toward a random destination, drawing a new one after
 * each arrival. pausaReloj and reanudar work by swapping that step for 0 and back.
 */
#include "pickups/controladorVida.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

namespace lapida {

void controladorVida::start() {
    perso = Engine::get().find("Personaje(Clone)");
    speed = Time::deltaTime() * static_cast<float>(velocidad);
}

void controladorVida::update() {
    GameObject* p = perso.get();
    const Vec3 aqui = transform().position();
    if (ir) {
        Random& rnd = Random::shared();
        const float x = rnd.range(kMinX, kMaxX);
        const float y = rnd.range(kMinY, kMaxY);
        dir = {x, y, 0};
        ir = false;
    }
    // The destination is drawn before these exits, so one is ready when the character comes near.
    if (!p) return;
    const Vec3 total = p->transform().position() - aqui;
    if (total.length() > static_cast<float>(distancia)) return;
    const Vec3 d = dir - aqui;
    const float l = d.length();
    // Landing exactly on dir within the last step avoids overshooting and makes the equality test
    // below succeed.
    const Vec3 nueva = (l <= speed || l == 0) ? dir : aqui + d * (speed / l);
    transform().setPosition(nueva);
    if (nueva == dir) ir = true;
}

void controladorVida::pausaReloj() {
    velanterior = speed;
    speed = 0;
}

void controladorVida::reanudar() {
    speed = velanterior;
}

}  // namespace lapida
