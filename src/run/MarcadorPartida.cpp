/*
 * Polls the run's state every frame and turns it into text and visible rows. The character's
 * components are looked up once it exists and then kept, while the clock pickup is searched for on
 * a timer and held through a Ref, since it can go away between searches. Most rows pass through
 * fila(), which compares before it writes, so an unchanged readout costs no update of the
 * interface.
 */
#include "run/MarcadorPartida.h"

#include <cmath>
#include <cstdio>

#include "pickups/pararTiempo.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/CharacController.h"
#include "player/disparo.h"
#include "run/ControladorNivel1.h"

namespace lapida {

// Fractions are cut off and negatives count as zero: 125.9 gives "2:05" and -3 gives "0:00". The
// largest int still fits the buffer, with eight digits of minutes.
std::string MarcadorPartida::reloj(float segundos) {
    const int s = std::max(0, static_cast<int>(segundos));
    char b[16];
    std::snprintf(b, sizeof b, "%d:%02d", s / 60, s % 60);
    return b;
}

// A hidden row keeps its old text; the new one is written in the same call that shows the row
// again.
void MarcadorPartida::fila(GameObject* f, Text* t, bool ver, const std::string& texto) {
    if (!f) return;
    if (f->activeSelf() != ver) f->setActive(ver);
    if (ver && t && t->text() != texto) t->setText(texto);
}

void MarcadorPartida::update() {
    GameObject* pj = ControladorNivel1::pers;
    // Both pointers are filled together and salud_ alone decides whether to look again.
    if (pj && !salud_) {
        salud_ = pj->getComponent<CharacController>();
        arma_ = pj->getComponent<disparo>();
    }
    if (tiempo && puntuacionEscena::pE) {
        const std::string t = reloj(puntuacionEscena::pE->tiempo);
        if (tiempo->text() != t) tiempo->setText(t);
    }
    if (arma_) {
        using T = disparo::TipoDisparo;
        const bool especial = arma_->tipoDisparo != T::Normal;
        std::string texto;
        if (arma_->tipoDisparo == T::Explosiva) {
            texto = "x" + std::to_string(arma_->balasExplo);
            if (iconoArma) iconoArma->setSprite("pickup_explosive_ammo");
        } else if (arma_->tipoDisparo == T::Lanzallamas) {
            // Rounded up, so 0.2 left still reads "1 s" and zero appears only when the fuel is
            // really gone.
            texto =
                std::to_string(static_cast<int>(std::ceil(std::max(0.0f, arma_->combustible)))) +
                " s";
            if (iconoArma) iconoArma->setSprite("pickup_fuel");
        }
        fila(filaArma, textoArma, especial, texto);
    }
    if (salud_) {
        fila(filaEscudo, textoEscudo, salud_->haveShield,
             std::to_string(static_cast<int>(std::ceil(std::max(0.0f, salud_->timeLeft)))) + " s");
        // The phase advances even at good health, so the warning can first appear partway through
        // a blink.
        pulso_ += Time::deltaTime();
        // With a maximum of 100 the warning covers health above 0 and below 30; at exactly 30 or
        // at 0 it stays hidden.
        const bool baja = salud_->health > 0 && salud_->health < salud_->maximo * kSaludBaja;
        // Blinks at about 1.5 Hz: noticed, not nagging.
        const bool ver = baja && std::fmod(pulso_, 0.66f) < 0.44f;
        if (avisoVida && avisoVida->activeSelf() != ver) avisoVida->setActive(ver);
    }
    // Clocks are few and rare: looked for four times a second.
    buscarReloj_ -= Time::deltaTime();
    if (buscarReloj_ <= 0) {
        buscarReloj_ = 0.25f;
        // The newest running clock on the map, as a walk of the scene would meet them last.
        pararTiempo* elegido = nullptr;
        pararTiempo::forEach([&](pararTiempo& r) {
            const GameObject& o = r.gameObject();
            if (!r.listo || !r.alive() || !o.activeInHierarchy()) return;
            // The highest id wins whatever the visiting order: ids 4, 9 and 7 choose 9.
            if (!elegido || o.id() >= elegido->gameObject().id()) elegido = &r;
        });
        relojActivo_ = elegido;
    }
    pararTiempo* r = relojActivo_.get();
    // listo is read again every frame, so the row hides as soon as the clock stops, though a new
    // clock can take up to a quarter of a second to be noticed.
    const bool congelado = r && r->listo;
    fila(filaReloj, textoReloj, congelado,
         congelado ? std::to_string(static_cast<int>(std::ceil(
                         std::max(0.0f, static_cast<float>(r->segundos) - r->contador)))) +
                         " s"
                   : std::string{});
}

}  // namespace lapida
