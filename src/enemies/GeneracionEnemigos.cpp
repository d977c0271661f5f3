/*
 * Spawns zombies, ranged enemies and tombstones as three countdowns run out. The update lowers
 * them by frame time times multiplicador, calls the matching crear method for one that has passed
 * below zero and draws it anew. Each crear method gives up at its pool's cap, otherwise asks
 * elegirSitio for a spot and takes an object from the pool. While reloj is false, the countdowns
 * and the elapsed time behind multiplicador both stand still.
 */
#include "enemies/GeneracionEnemigos.h"

#include <cmath>

#include "run/Pull.h"
#include "enemies/ControladorLapida.h"
#include "enemies/RotateZombie.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/physics/Physics3D.h"

namespace lapida {

void GeneracionEnemigos::start() {
    personaje = Engine::get().find("Personaje(Clone)");
    contadorLapidas = 0;
    Random& rnd = Random::shared();
    numero = static_cast<float>(rnd.range(0, topeEnemigo));
    numeroLapida = static_cast<float>(rnd.range(0, topeLapida));
    numeroRange = static_cast<float>(rnd.range(0, topeRange));
    multiplicador = 1;
    tiempoTranscurrido = 0;
    reloj = true;
}

void GeneracionEnemigos::update() {
    const float dt = Time::deltaTime();
    Random& rnd = Random::shared();
    if (reloj) {
        numero -= dt * multiplicador;
        numeroLapida -= dt * multiplicador;
        numeroRange -= dt * multiplicador;
        // The countdown is drawn anew even when crearEsque places nothing, so a full pool or a bad
        // spot costs one whole wait. With generateEnemy off it keeps falling, and switching it on
        // spawns at the next running update.
        if (numero < 0 && generateEnemy) {
            crearEsque();
            numero = static_cast<float>(rnd.range(0, topeEnemigo));
        }
        if (numeroRange < 0 && generateRange) {
            crearRange();
            numeroRange = static_cast<float>(rnd.range(0, topeRange));
        }
        if (numeroLapida < 0 && generateLapida) {
            crearLapi();
            numeroLapida = static_cast<float>(rnd.range(0, topeLapida));
        }
    }
    if (reloj) {
        tiempoTranscurrido += dt;
        // Before any time has passed (a start at time scale 0) log10 would be -inf and turn the
        // countdowns into NaN for good.
        if (tiempoTranscurrido > 0) multiplicador = 1.0f + std::log10(tiempoTranscurrido);
    }
}

float GeneracionEnemigos::getRotation(Vec3 pos) const {
    if (!personaje) return 0;
    Vec2 d = (personaje->transform().position().xy() - pos.xy()).normalized();
    return RotateZombie::facingAngle(d);
}

bool GeneracionEnemigos::comprobarPos(Vec2 pos) const {
    return Physics3D::raycast(Vec3{pos.x, pos.y, -2.0f}, Vec3{0, 0, 1}, 512.0f);
}

GeneracionEnemigos::Spot GeneracionEnemigos::elegirSitio(int r) {
    Random& rnd = Random::shared();
    const Vec3 p = personaje ? personaje->transform().position() : Vec3{};
    Spot s{};
    for (int i = 0; i < 4; ++i) {
        float x = rnd.range(-distanciaDeSpawn, distanciaDeSpawn);
        float y = rnd.range(-distanciaDeSpawn, distanciaDeSpawn);
        s.pos = {x, y, 0.1f};
        s.distance = Vec3::distance(s.pos, p);
        s.blocked = comprobarPos({x, y});
        if (!s.blocked && s.distance >= static_cast<float>(r)) break;
    }
    // After four failures this is the last candidate, unsuitable as it may be, so blocked and
    // distance still need a check by the caller.
    return s;
}

void GeneracionEnemigos::crearEsque() {
    if (!pull || static_cast<int>(pull->esqueUsados.size()) >= pull->maxNumEsque) return;
    Spot s = elegirSitio(rangoEnemigo);
    // Refuses that leftover candidate; a distance of exactly rangoEnemigo, which ends the search,
    // is refused as well.
    if (s.blocked || !(s.distance > static_cast<float>(rangoEnemigo))) return;
    pull->sacarPullEsque(s.pos, getRotation(s.pos));
}

void GeneracionEnemigos::crearRange() {
    if (!pull || static_cast<int>(pull->rangeUsados.size()) >= pull->maxNumRange) return;
    Spot s = elegirSitio(rangoRange);
    if (s.blocked || !(s.distance > static_cast<float>(rangoRange))) return;
    pull->sacarPullRange(s.pos, getRotation(s.pos));
}

void GeneracionEnemigos::crearLapi() {
    if (!pull || static_cast<int>(pull->lapidasUsadas.size()) >= pull->maxNumLapi) return;
    Spot s = elegirSitio(rangoLapida);
    if (ControladorLapida* l = pull->sacarPullLapida(s.pos)) {
        // The number moves on only when the pool gave a tombstone.
        l->gameObject().setName("Lapida" + std::to_string(contadorLapidas));
        contadorLapidas += 1;
    }
}

}  // namespace lapida
