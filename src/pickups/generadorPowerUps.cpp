/*
 * Prepares the run's drop table once, then repeats a drop attempt at a fixed interval. prepararse
 * waits for the end of the frame, finds the character, loads the configuration and builds the
 * running sums before it starts the timer, because generateObj reads what those steps leave in the
 * members. An attempt draws a number, maps it to an item, picks a spot and instantiates the
 * template; at several points it may end with no drop.
 */
#include "pickups/generadorPowerUps.h"

#include "run/MenuPausa.h"
#include "pickups/RecuentoRecogidas.h"
#include "pickups/pararTiempo.h"
#include "platform/engine/Random.h"
#include "platform/log/Log.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"

namespace lapida {

namespace {

// A spot this many draws away from the character in a row means the area cannot hold one.
constexpr int kMaxSorteosSitio = 1000;

}  // namespace

void generadorPowerUps::start() {
    startRoutine(prepararse());
}

Routine generadorPowerUps::prepararse() {
    co_await endOfFrame();
    Engine& e = Engine::get();
    if (!jugador) jugador = e.find("Personaje(Clone)");
    // The run's pick-up counts also hear what the character's own components take.
    if (GameObject* pj = jugador.get())
        if (!pj->getComponent<RecogidasPersonaje>()) pj->addComponent<RecogidasPersonaje>();
    // After an unreadable cell the routine ends here, with no running sums and no timer.
    if (!cargarConfi()) co_return;
    std::array<int, items::NUMOBJ> pesos{};
    for (int i = 0; i < items::NUMOBJ && i < static_cast<int>(posibilidadesObjetos.size()); ++i)
        pesos[static_cast<std::size_t>(i)] = posibilidadesObjetos[static_cast<std::size_t>(i)];
    posibilidadesAcumuladas = acumular(pesos, MAXPOS);
    invokeRepeating("generateObj", tiempoRefresco, tiempoRefresco, [this] { generateObj(); });
}

bool generadorPowerUps::cargarConfi() {
    NivelesMejoras n;
    // The values are matched by position with the fields of NivelesMejoras; they are all ints
    // there, so a swapped pair would go unnoticed by the compiler.
    if (const DatosJugador* dj = DatosJugador::Dj)
        n = {dj->RamaB, dj->RamaE, dj->RamaL, dj->RamaR, dj->RamaEs, dj->RamaV, dj->RamaBom};
    // Stands in for a table that is not available: owned items become active, but with weight 0.
    static const TablaTienda vacia;
    const TablaTienda* tabla = ObtencionDatosTienda::tabla();
    const ConfiguracionPowerUps conf = calcularConfiguracion(n, tabla ? *tabla : vacia);

    activos.assign(conf.activos.begin(), conf.activos.end());
    posibilidadesObjetos.assign(conf.posibilidadesObjetos.begin(), conf.posibilidadesObjetos.end());
    if (conf.tiempoReloj) tiempoReloj = *conf.tiempoReloj;
    // Runs before the completeness check, so strengths read ahead of a bad cell still reach the
    // character.
    if (entregarAlPersonaje) entregarAlPersonaje(conf);
    if (!conf.completa) Log::error("Configuración de power-ups incompleta: " + conf.error);
    return conf.completa;
}

int generadorPowerUps::buscarIndice(int num, int ini, int fin) const {
    return lapida::buscarIndice(posibilidadesAcumuladas, num, ini, fin);
}

Vec3 generadorPowerUps::elegirSitio() const {
    Random& rnd = Random::shared();
    const GameObject* ref = jugador.get();
    const Vec3 centro = ref ? ref->transform().position() : Vec3{};
    Vec3 sitio;
    for (int intento = 0; intento < kMaxSorteosSitio; ++intento) {
        sitio = {static_cast<float>(rnd.range(-tamMapaX, tamMapaX)),
                 static_cast<float>(rnd.range(-tamMapaY, tamMapaY)), 0};
        // The distance is truncated first: with a minimum of 4, a spot 3.9 away counts as 3 and is
        // drawn again. Without a character the first spot is accepted.
        if (!ref || static_cast<int>(Vec3::distance(sitio, centro)) >= distanciaPowerUps)
            return sitio;
    }
    // Only a drop area too small for the distance gets here; the last spot is used.
    Log::warning("generadorPowerUps: ningún sitio lejos del jugador");
    return sitio;
}

void generadorPowerUps::generateObj() {
    // An attempt that falls in a pause is skipped, not postponed.
    if (MenuPausa::isPaused) return;
    if (posibilidadesAcumuladas.size() < static_cast<std::size_t>(NUMOBJ) + 1) return;
    const int num = Random::shared().range(0, MAXPOS);
    // The second-to-last entry is the sum of the weights. If it is 2500, a draw of 7000 lies
    // beyond it and nothing drops, so the total sets how often an attempt can succeed.
    const int total = posibilidadesAcumuladas[posibilidadesAcumuladas.size() - 2];
    const int indice = num > total ? NUMOBJ : buscarIndice(num, 0, NUMOBJ - 1);
    if (indice >= NUMOBJ || indice >= static_cast<int>(activos.size()) ||
        !activos[static_cast<std::size_t>(indice)])
        return;
    const Vec3 sitio = elegirSitio();
    if (indice >= static_cast<int>(objetos.size()) || !objetos[static_cast<std::size_t>(indice)])
        return;
    const Prefab& plantilla = objetos[static_cast<std::size_t>(indice)];
    if (indice == items::Reloj) {
        Log::warning("sacando reloj");
        GameObject& reloj = Engine::get().instantiate(plantilla, sitio, 0);
        // The freeze length belongs to the clock itself, so this copy gets it here instead of
        // through the character.
        if (auto* p = reloj.getComponent<pararTiempo>()) p->segundos = tiempoReloj;
        return;
    }
    Engine::get().instantiate(plantilla, sitio, 0);
}

}  // namespace lapida
