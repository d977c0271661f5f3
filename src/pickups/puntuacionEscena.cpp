/*
 * Keeps one run's score and clock alive across the scene change, then settles them on the results
 * screen. While the run lasts, update() adds up time and takes samples, and sumarPuntos() feeds
 * the score. Loading "GameOver" ends the run in onSceneLoaded(), which compares the points with
 * the profile's record and starts LoadPuntuation(), the routine that pays the coins and fills in
 * the labels. Its last step sets dataLoaded, and the following update() destroys the object. pE
 * points at the keeper in use.
 */
#include "pickups/puntuacionEscena.h"

#include <string>

#include "core/RunStats.h"
#include "core/Utilities.h"
#include "pickups/GraficoPartida.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/net/Base64.h"
#include "platform/ui/LayoutSize.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "profile/RecordsPendientes.h"
#include "replay/RunRecorder.h"

namespace lapida {

puntuacionEscena* puntuacionEscena::pE = nullptr;

namespace {

Text* texto(const char* name) {
    GameObject* o = Engine::get().find(name);
    return o ? o->getComponent<Text>() : nullptr;
}

void medir(GameObject* o, float w, float h) {
    if (!o) return;
    if (auto* rt = o->getComponent<RectTransform>()) rt->sizeDelta = {w, h};
    if (auto* ls = o->getComponent<LayoutSize>()) ls->setPreferredSize(w, h);
}

}  // namespace

void puntuacionEscena::awake() {
    if (pE && pE != this) {
        // A keeper whose run was left for the menu (its label went with its scene) gives way, so
        // the next run starts from 0 with its own label.
        if (!pE->countText && !pE->gameEnded) {
            Engine::get().destroy(&pE->gameObject());
        } else {
            Engine::get().destroy(this);
            return;
        }
    }
    pE = this;
    Engine::get().dontDestroyOnLoad(&gameObject());
    // The map has to be read now: by the time the score is settled, the active scene is
    // "GameOver".
    mapa = mapaDeEscena(Engine::get().activeScene().name);
    MapaPartida::actual = mapa;
}

void puntuacionEscena::start() {
    puntos = 0;
    mostrar();
    gameEnded = false;
    dataLoaded = false;
    nuevoRecord = false;
    muestrasPuntos.clear();
    muestrasEnemigos.clear();
    // One sample a second: room for a long run up front, not a reallocation now and then in play.
    muestrasPuntos.reserve(kMuestrasReservadas);
    muestrasEnemigos.reserve(kMuestrasReservadas);
}

void puntuacionEscena::update() {
    if (!gameEnded) {
        float antes = tiempo;
        tiempo += Time::deltaTime();
        // A sample is due when the whole second changes: 0.98 + 0.03 gives 1.01, so 0 becomes 1. A
        // frame that jumps several seconds still adds just one. The empty test gives the run its
        // opening sample.
        if (static_cast<int>(tiempo) > static_cast<int>(antes) || muestrasPuntos.empty()) muestrear();
    }
    if (dataLoaded) Engine::get().destroy(&gameObject());
}

// Both lists grow together, so one index is the same moment in each. Without a counter the enemies
// are taken as 0.
void puntuacionEscena::muestrear() {
    muestrasPuntos.push_back(puntos);
    muestrasEnemigos.push_back(contarEnemigos ? contarEnemigos() : 0);
}

void puntuacionEscena::onDestroy() {
    // A keeper replaced or turned away in awake() must not clear the pointer to the one that took
    // or kept the place.
    if (pE == this) pE = nullptr;
}

void puntuacionEscena::sumarPuntos(int aumento) {
    puntos += aumento;
    mostrar();
}

void puntuacionEscena::mostrar() {
    if (Text* t = countText.get()) t->setText(std::to_string(puntos));
}

std::string puntuacionEscena::replayDeLaPartida() const {
    // The recorder ended the run as its scene unloaded, just before this one loaded; its replay
    // goes with the record when it tells this run's points.
    const std::string bytes = RunRecorder::lastRecordedRun();
    if (bytes.empty()) return {};
    std::string error;
    auto r = Replay::decode(bytes, error);
    // A recording with other points or another scene belongs to a different run. The empty result
    // then lets the record be sent without a replay.
    if (!r || static_cast<int>(r->points) != puntos || !mapa ||
        r->scene != (*mapa == Mapa::map1 ? "Mapa1" : "Mapa2"))
        return {};
    return net::base64Encode(bytes);
}

void puntuacionEscena::onSceneLoaded(const SceneInfo& scene) {
    if (scene.name != "GameOver" || gameEnded) return;
    // Stops the clock in update() and keeps a second load of the scene from sending the record or
    // paying the coins again.
    gameEnded = true;
    // The moment the run ended (its enemies went with its scene: the last count stands).
    muestrasPuntos.push_back(puntos);
    muestrasEnemigos.push_back(muestrasEnemigos.empty() ? 0 : muestrasEnemigos.back());
    const int s = static_cast<int>(tiempo);
    DatosJugador* dj = DatosJugador::Dj;
    if (dj && mapa && (*mapa == Mapa::map1 || *mapa == Mapa::map2)) {
        const int record = *mapa == Mapa::map1 ? dj->map1_Puntuation : dj->map2_Puntuation;
        // Strictly more: with a record of 500, a run of 500 points sends nothing and one of 501
        // does.
        if (puntos > record) {
            nuevoRecord = true;
            RecordsPendientes::shared().enviar(*mapa, {puntos, s, replayDeLaPartida()},
                                               [] { Log::error("Error subiendo puntos"); });
        }
    }
    startRoutine(LoadPuntuation(s));
}

Routine puntuacionEscena::LoadPuntuation(int time) {
    co_await endOfFrame();
    DatosJugador* dj = DatosJugador::Dj;
    Engine& e = Engine::get();
    Text* conseguida = texto("PuntuacionConseguida");
    Text* sobrevivido = texto("TiempoSobrevivido");
    Text* final = texto("PuntuacionFinal");
    Text* inicial = texto("DuplicadorInicial");
    Text* restante = texto("DuplicadorRestante");
    GameObject* primera = e.findIncludingInactive("RecompensaPrimeraPartida");
    GameObject* panel = e.findIncludingInactive("DuplicadorPanel");
    GameObject* restanteObj = e.findIncludingInactive("DuplicadorRestante");
    // The label may be inactive at this point, so fall back on the object found by the wider
    // search.
    if (!restante && restanteObj) restante = restanteObj->getComponent<Text>();

    if (conseguida) conseguida->setText(conseguida->text() + " " + std::to_string(puntos));
    if (sobrevivido)
        sobrevivido->setText(sobrevivido->text() + " " + Utilities::FromSecondsToTimeFormat(std::to_string(time)));
    // Taken before the coins are added, because the count is read again afterwards for the
    // remaining label.
    const int m0 = dj ? dj->cantidadMultiplicador : 0;
    if (inicial) inicial->setText(std::to_string(m0));
    int coins = 0;
    if (dj && dj->firstGame) {
        // Cleared before paying, so the extra is for one game only. With 200 points, 200 goes
        // through anadirMonedas and 350 through anadirMonedasSimple; the sum of what they return
        // is shown.
        dj->firstGame = false;
        if (primera) primera->setActive(true);
        coins = dj->anadirMonedas(puntos) + dj->anadirMonedasSimple(PUNTUACION_EXTRA_PRIMERA_VEZ);
    } else {
        if (primera) primera->setActive(false);
        if (dj) coins = dj->anadirMonedas(puntos);
    }
    if (final) final->setText("+" + std::to_string(coins));
    RunStats::current().coinsEarned += coins;
    if (m0 >= 1) {
        if (restanteObj) restanteObj->setActive(true);
        medir(panel, 400, 70);
        if (restante) restante->setText(std::to_string(dj ? dj->cantidadMultiplicador : 0));
        if (inicial) inicial->setStrikethrough(true);
    } else {
        medir(panel, 200, 70);
        if (restanteObj) restanteObj->setActive(false);
        if (inicial) inicial->setStrikethrough(false);
    }
    if (GameObject* nuevo = e.findIncludingInactive("NuevoRecord")) nuevo->setActive(nuevoRecord);
    if (GameObject* g = e.findIncludingInactive("GraficoPartida"))
        if (auto* grafico = g->getComponent<GraficoPartida>())
            grafico->setMuestras(muestrasPuntos, muestrasEnemigos);
    // Must stay last: update() destroys this object once it sees the flag, and the points and
    // samples are needed up to here.
    dataLoaded = true;
}

}  // namespace lapida
