#pragma once
// The pools of a run: every zombie, ranged enemy, tombstone and bullet is made when the scene
// starts and recycled (take = activate and place, return = deactivate and queue). The pool also
// derives the difficulty level from the number of zombies in play.
#include <vector>

#include "core/HordeGauge.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "run/PoolQueue.h"

namespace lapida {

class ComportamientoEsqueleto;
class ComportamientoRange;
class ControladorLapida;
class ControlBala0;
class BalaExplosiva;
class EnemyAmmo;
class puntuacionEscena;

class Pull : public Component, public HordeGauge {
  public:
    enum class Configuracion : int { alto = 0, medio = 1, bajo = 2 };
    static Configuracion confiActual;
    static Event<> CambioDificultad;

    PoolQueue<ComportamientoEsqueleto*> esqueLibres;
    std::vector<ComportamientoEsqueleto*> esqueUsados;
    PoolQueue<ComportamientoRange*> rangeLibres;
    std::vector<ComportamientoRange*> rangeUsados;
    PoolQueue<ControladorLapida*> lapidasLibres;
    std::vector<ControladorLapida*> lapidasUsadas;
    PoolQueue<ControlBala0*> bala0Libres;
    std::vector<ControlBala0*> bala0Usadas;
    PoolQueue<BalaExplosiva*> balaExplosivaLibres;
    std::vector<BalaExplosiva*> balaExplosivaUsadas;
    PoolQueue<EnemyAmmo*> balasEnemigasLibres;
    std::vector<EnemyAmmo*> balasEnemigasUsadas;

    int numeroLapidasPull = 0, numeroEsquePull = 0, numeroBalas0Pull = 0,
        numeroBalasExplosivasPull = 0, numeroBalasEnemigasPull = 0, numeroRangePull = 0;
    Prefab esqueleto, lapida, bala0, balaExplosiva, balaEnemiga, rangeEnemy;
    int contadorLapida = 0;
    puntuacionEscena* puntu = nullptr;
    int maxPrio = 1;
    int maxNumEsque = 0, maxNumRange = 0, maxNumLapi = 0;

    void start() override;
    void update() override;

    ComportamientoEsqueleto* generarEsque();
    ComportamientoRange* generarRange();
    ControladorLapida* generarLapida();
    ControlBala0* generarBala0();
    BalaExplosiva* generarBalaExplosiva();
    EnemyAmmo* generarAmmoEnemiga();

    ComportamientoEsqueleto* sacarPullEsque(Vec3 pos, float rot);
    /// Nothing when `maxNumRange` ranged enemies are already in use.
    ComportamientoRange* sacarPullRange(Vec3 pos, float rot);
    ControladorLapida* sacarPullLapida(Vec3 pos);
    ControlBala0* sacarPullBala0(Vec3 pos, float rotation);
    BalaExplosiva* sacarPullBalaExplosiva(Vec3 pos, float rotation);
    EnemyAmmo* sacarPullBalaEnemiga(Vec3 pos, float rotation);

    void meterPullEsque(ComportamientoEsqueleto* esque);
    void meterPullRangeEnemy(ComportamientoRange* range);
    void meterPullLapida(ControladorLapida* lapida);
    void meterPullBala0(ControlBala0* b);
    void meterPullBalaExplosiva(BalaExplosiva* b);
    void meterPullBalaEnemiga(EnemyAmmo* b);
    /// An explosive bullet that destroyed itself leaves the books.
    void olvidarBalaExplosiva(BalaExplosiva* b);

    float getHordaSize() const {
        return static_cast<float>(esqueUsados.size() + rangeUsados.size());
    }
    float hordeSize() const override { return getHordaSize(); }
    float hordeCapacity() const override { return static_cast<float>(maxNumEsque + maxNumRange); }
    const std::vector<ComportamientoEsqueleto*>& getEsqueUsados() const { return esqueUsados; }
    const std::vector<ControladorLapida*>& getLapidasUsadas() const { return lapidasUsadas; }
    const std::vector<ComportamientoRange*>& getRangeUsados() const { return rangeUsados; }

    void limpiarZombies();
    void limpiarRange();
    void limpiarLapida();
    void quitarZombies();
    void quitarRange();
    void limpiarEsque();

    /// The difficulty rule for `zombies` in use (with its hysteresis gaps at 75 and 125).
    static Configuracion siguienteNivel(Configuracion actual, std::size_t zombies);

  private:
    template <class T>
    T* crear(const Prefab& p);
    std::size_t creados_ = 0;  // pooled objects made so far
    bool empezado_ = false;
};

}  // namespace lapida
