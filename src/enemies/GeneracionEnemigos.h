#pragma once
// The enemy spawner: three countdowns (zombies, ranged enemies, tombstones) that run faster as
// the run goes on, each placing its kind at a random free spot away from the character.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace lapida {

class GameObject;
class Pull;

class GeneracionEnemigos : public Component {
public:
    float distanciaDeSpawn = 10;
    int topeEnemigo = 3, topeRange = 10, topeLapida = 20;
    int rangoEnemigo = 6, rangoRange = 8, rangoLapida = 5;
    bool generateEnemy = true, generateRange = true, generateLapida = true;
    GameObject* personaje = nullptr;
    float numero = 0, numeroRange = 0, numeroLapida = 0;
    float multiplicador = 1;
    float tiempoTranscurrido = 0;
    bool reloj = true;
    int contadorLapidas = 0;
    Pull* pull = nullptr;

    void start() override;
    void update() override;

    /// The rotation (degrees about z) that makes something at `pos` face the character.
    float getRotation(Vec3 pos) const;
    /// True when the spot is inside a wall (the 3D wall-test ray hits something).
    bool comprobarPos(Vec2 pos) const;

    void crearEsque();
    void crearRange();
    void crearLapi();

    struct Spot {
        Vec3 pos;
        float distance;
        bool blocked;
    };
    /// Up to four candidates, stopping at the first free one at least `r` from the character.
    Spot elegirSitio(int r);
};

}  // namespace lapida
