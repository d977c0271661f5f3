/*
 * Keeps each kind of actor in two lists, free and in use, and moves objects between them instead
 * of creating and destroying them. Taking goes through tomar() and returning through devolver(),
 * which together keep the enLibres flag in step with the lists. A new object enters by the return
 * path too, so it starts out free and inactive like any recycled one. The count of zombies in use
 * also drives the static difficulty level, whose changes are announced by an event.
 */
#include "run/Pull.h"

#include <algorithm>

#include "core/Feedback.h"
#include "core/RunStats.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/EnemyAmmo.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/Random.h"
#include "platform/physics/Physics2D.h"
#include "player/BalaExplosiva.h"
#include "player/ControlBala0.h"

namespace lapida {

// Static, so the value outlives a run; start() sets it back.
Pull::Configuracion Pull::confiActual = Pull::Configuracion::alto;
Event<> Pull::CambioDificultad;

namespace {

// An object that is not in the list is no error: a newly made one passes through here before it
// was ever in use.
template <class T>
void quitarDeUsados(std::vector<T*>& usados, T* obj) {
    auto it = std::find(usados.begin(), usados.end(), obj);
    if (it != usados.end()) usados.erase(it);
}

// Moves the front of the free list to the in-use list and activates it.
template <class T>
T* tomar(PoolQueue<T*>& libres, std::vector<T*>& usados) {
    // The free list must not be empty here, as front() does not check; every caller makes an
    // object first when it is.
    T* obj = libres.front();
    libres.pop_front();
    obj->enLibres = false;
    // Room for the whole pool at once: the in-use list grows only when the pool has.
    if (usados.size() == usados.capacity())
        usados.reserve(std::max(usados.size() * 2, usados.size() + libres.size() + 1));
    usados.push_back(obj);
    // Done after the lists and the flag are settled, so anything that runs on activation already
    // finds the object in use.
    obj->gameObject().setActive(true);
    return obj;
}

// The one way back into a pool: `antes` undoes what play changed, then the object leaves the
// in-use list, joins the free list and is deactivated. An object already free is left alone, so
// two hits in one step return it once.
template <class T, class F>
void devolver(T* obj, std::vector<T*>& usados, PoolQueue<T*>& libres, F&& antes) {
    if (!obj || obj->enLibres) return;
    // Runs while the object is still active and still listed as in use.
    antes();
    quitarDeUsados(usados, obj);
    libres.push_back(obj);
    // Set before the deactivation, so a return triggered by it would stop at the guard above.
    obj->enLibres = true;
    obj->gameObject().setActive(false);
}

template <class T>
void colocarBala(T* b, Vec3 pos, float rotation) {
    // The final angle is the given one less 90 degrees: a rotation of 90 leaves the bullet at 0.
    b->transform().setPosition(pos);
    b->transform().setLocalRotation(rotation);
    b->transform().setLocalRotation(b->transform().localRotation() - 90.0f);
}

}  // namespace

// Uses the component the prefab carries, or adds one if it has none, and ties it to this pool. The
// caller still has to put the object in a list.
template <class T>
T* Pull::crear(const Prefab& p) {
    GameObject& o = Engine::get().instantiate(p);
    T* c = o.getComponent<T>();
    if (!c) c = &o.addComponent<T>();
    c->pull = this;
    // The physics world keeps room for every pooled object at once, so taking one out of the
    // pool allocates nothing there (a pool that grows in play makes its room as it grows).
    ++creados_;
    // While start() fills the pools only the count goes up, and one reservation follows at the
    // end; later objects reserve one by one.
    if (empezado_) Physics2D::reserve(creados_);
    return c;
}

void Pull::start() {
    confiActual = Configuracion::alto;
    for (int i = 0; i < numeroEsquePull; ++i) generarEsque();
    for (int i = 0; i < numeroLapidasPull; ++i) generarLapida();
    for (int i = 0; i < numeroBalas0Pull; ++i) generarBala0();
    for (int i = 0; i < numeroBalasExplosivasPull; ++i) generarBalaExplosiva();
    for (int i = 0; i < numeroBalasEnemigasPull; ++i) generarAmmoEnemiga();
    for (int i = 0; i < numeroRangePull; ++i) generarRange();
    empezado_ = true;
    Physics2D::reserve(creados_);
    // May be null, in which case the clear-outs give no points.
    puntu = puntuacionEscena::pE;
    invokeRepeating("limpiarEsque", 20.0f, 10.0f, [this] { limpiarEsque(); });
}

// The level runs against the crowd: alto is for the fewest zombies, bajo for the most. Rising from
// alto, 75 changes nothing and 76 gives medio; 125 holds and 126 gives bajo. Falling back, 125
// keeps bajo and 124 gives medio, so a count wavering around a limit does not switch the level
// every frame.
Pull::Configuracion Pull::siguienteNivel(Configuracion actual, std::size_t z) {
    if (z >= 126 && actual != Configuracion::bajo) return Configuracion::bajo;
    if (z <= 74 && actual != Configuracion::alto) return Configuracion::alto;
    if (z >= 76 && z <= 124 && actual != Configuracion::medio) return Configuracion::medio;
    return actual;
}

void Pull::update() {
    RunStats& st = RunStats::current();
    st.maxZombies = std::max(st.maxZombies, static_cast<int>(esqueUsados.size()));
    st.maxRanged = std::max(st.maxRanged, static_cast<int>(rangeUsados.size()));
    Configuracion nuevo = siguienteNivel(confiActual, esqueUsados.size());
    if (nuevo != confiActual) {
        // Stored before the event fires, so a listener that reads confiActual sees the new level.
        confiActual = nuevo;
        CambioDificultad.invoke();
    }
}

// ---- creation ----

ComportamientoEsqueleto* Pull::generarEsque() {
    auto* e = crear<ComportamientoEsqueleto>(esqueleto);
    meterPullEsque(e);
    e->prioridad = Random::shared().range(0, maxPrio);
    return e;
}

ComportamientoRange* Pull::generarRange() {
    auto* e = crear<ComportamientoRange>(rangeEnemy);
    meterPullRangeEnemy(e);
    e->prioridad = Random::shared().range(0, maxPrio);
    return e;
}

ControladorLapida* Pull::generarLapida() {
    auto* l = crear<ControladorLapida>(lapida);
    // Numbered once at creation; a recycled tombstone keeps its number.
    l->idLapida = contadorLapida;
    contadorLapida += 1;
    l->crearBarra();
    meterPullLapida(l);
    return l;
}

ControlBala0* Pull::generarBala0() {
    auto* b = crear<ControlBala0>(bala0);
    meterPullBala0(b);
    return b;
}

BalaExplosiva* Pull::generarBalaExplosiva() {
    auto* b = crear<BalaExplosiva>(balaExplosiva);
    meterPullBalaExplosiva(b);
    return b;
}

EnemyAmmo* Pull::generarAmmoEnemiga() {
    auto* b = crear<EnemyAmmo>(balaEnemiga);
    meterPullBalaEnemiga(b);
    return b;
}

// ---- taking ----

ComportamientoEsqueleto* Pull::sacarPullEsque(Vec3 pos, float rot) {
    // An empty pool grows by one here, with no upper limit of its own. The new zombie joins the
    // free list and is taken straight away.
    if (esqueLibres.empty()) generarEsque();
    auto* e = tomar(esqueLibres, esqueUsados);
    e->salirPull(pos, rot);
    return e;
}

ComportamientoRange* Pull::sacarPullRange(Vec3 pos, float rot) {
    // Checked before the pool can grow, so a refused request creates nothing. Callers must be
    // ready for a null result.
    if (static_cast<int>(rangeUsados.size()) >= maxNumRange) return nullptr;
    if (rangeLibres.empty()) generarRange();
    auto* e = tomar(rangeLibres, rangeUsados);
    e->salirPull(pos, rot);
    return e;
}

ControladorLapida* Pull::sacarPullLapida(Vec3 pos) {
    if (lapidasLibres.empty()) generarLapida();
    auto* l = tomar(lapidasLibres, lapidasUsadas);
    l->salirPull(pos);
    return l;
}

ControlBala0* Pull::sacarPullBala0(Vec3 pos, float rotation) {
    if (bala0Libres.empty()) generarBala0();
    auto* b = tomar(bala0Libres, bala0Usadas);
    colocarBala(b, pos, rotation);
    // Comes after the placement, so the set-up starts from the bullet's final position and angle.
    b->inicializar();
    return b;
}

BalaExplosiva* Pull::sacarPullBalaExplosiva(Vec3 pos, float rotation) {
    if (balaExplosivaLibres.empty()) generarBalaExplosiva();
    auto* b = tomar(balaExplosivaLibres, balaExplosivaUsadas);
    colocarBala(b, pos, rotation);
    b->inicializar();
    return b;
}

EnemyAmmo* Pull::sacarPullBalaEnemiga(Vec3 pos, float rotation) {
    if (balasEnemigasLibres.empty()) generarAmmoEnemiga();
    auto* b = tomar(balasEnemigasLibres, balasEnemigasUsadas);
    colocarBala(b, pos, rotation);
    return b;
}

// ---- returning: a second return of an object already free changes nothing ----

void Pull::meterPullEsque(ComportamientoEsqueleto* e) {
    devolver(e, esqueUsados, esqueLibres, [e] { e->Restaurar(); });
}

void Pull::meterPullRangeEnemy(ComportamientoRange* e) {
    devolver(e, rangeUsados, rangeLibres, [e] { e->Restaurar(); });
}

void Pull::meterPullLapida(ControladorLapida* l) {
    devolver(l, lapidasUsadas, lapidasLibres, [l] {
        if (l->barrala) l->barrala->setActive(false);
    });
}

void Pull::meterPullBala0(ControlBala0* b) {
    devolver(b, bala0Usadas, bala0Libres, [] {});
}

void Pull::meterPullBalaExplosiva(BalaExplosiva* b) {
    devolver(b, balaExplosivaUsadas, balaExplosivaLibres, [] {});
}

void Pull::meterPullBalaEnemiga(EnemyAmmo* b) {
    devolver(b, balasEnemigasUsadas, balasEnemigasLibres, [] {});
}

// The bullet may be in either list, so both are searched; a pointer left behind would later be
// handed out or returned after its object is gone.
void Pull::olvidarBalaExplosiva(BalaExplosiva* b) {
    quitarDeUsados(balaExplosivaUsadas, b);
    balaExplosivaLibres.remove(b);
}

// ---- clear-outs ----

void Pull::limpiarZombies() {
    // Each return removes the front entry, so the loop keeps taking the front. The count fixed
    // beforehand bounds the loop even if zombies are added meanwhile or a return changes nothing.
    const std::size_t n = esqueUsados.size();
    for (std::size_t i = 0; i < n && !esqueUsados.empty(); ++i) {
        // The position is read before the return, while the zombie is still where it fell. The 1
        // shown matches the point added below.
        Feedback::enemigoMuerto(esqueUsados.front()->transform().position().xy(), 1);
        meterPullEsque(esqueUsados.front());
        if (puntu) puntu->sumarPuntos(1);
    }
}

// Same scheme as for zombies, at 2 points each.
void Pull::limpiarRange() {
    const std::size_t n = rangeUsados.size();
    for (std::size_t i = 0; i < n && !rangeUsados.empty(); ++i) {
        Feedback::enemigoMuerto(rangeUsados.front()->transform().position().xy(), 2);
        meterPullRangeEnemy(rangeUsados.front());
        if (puntu) puntu->sumarPuntos(2);
    }
}

// Tombstones give 5 points each; their return also hides the bar.
void Pull::limpiarLapida() {
    const std::size_t n = lapidasUsadas.size();
    for (std::size_t i = 0; i < n && !lapidasUsadas.empty(); ++i) {
        Feedback::enemigoMuerto(lapidasUsadas.front()->transform().position().xy(), 5);
        meterPullLapida(lapidasUsadas.front());
        if (puntu) puntu->sumarPuntos(5);
    }
}

// Empties the list without effects or points, unlike limpiarZombies().
void Pull::quitarZombies() {
    const std::size_t n = esqueUsados.size();
    for (std::size_t i = 0; i < n && !esqueUsados.empty(); ++i) meterPullEsque(esqueUsados.front());
}

void Pull::quitarRange() {
    const std::size_t n = rangeUsados.size();
    for (std::size_t i = 0; i < n && !rangeUsados.empty(); ++i)
        meterPullRangeEnemy(rangeUsados.front());
}

// Brings back zombies that were deactivated without going through the return path and so still
// count as in use. They are collected first because each return erases from esqueUsados, which
// would break a loop running over it.
void Pull::limpiarEsque() {
    std::vector<ComportamientoEsqueleto*> sueltos;
    for (auto* e : esqueUsados)
        if (!e->gameObject().activeSelf()) sueltos.push_back(e);
    for (auto* e : sueltos) meterPullEsque(e);
}

}  // namespace lapida
