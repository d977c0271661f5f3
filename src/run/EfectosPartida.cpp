/*
 * Shows the run's visual feedback: puffs, muzzle flash, points won, red edges, arrows to shooters
 * out of view and the aim marker. start builds the pooled objects once, hidden, and hangs three
 * callbacks on Feedback. The death and shot callbacks only arm a slot with a place and a remaining
 * life; lateUpdate counts those lives down, animates the slots and hides them. What depends on the
 * hero is set up from lateUpdate, once the hero exists. Without lienzo the edges and points are
 * left out, while the effects in the world still work.
 */
#include "run/EfectosPartida.h"

#include <algorithm>
#include <cmath>

#include "core/Feedback.h"
#include "enemies/ComportamientoRange.h"
#include "platform/engine/Engine.h"
#include "platform/input/FixedJoystick.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"
#include "player/CharacController.h"
#include "player/Movimiento_personaje.h"
#include "run/ControladorNivel1.h"
#include "run/Pull.h"

namespace lapida {
namespace {
// ---- how long and how big each show is ----
constexpr float kVidaNube = 0.35f;       // a puff is gone before the next kill nearby
constexpr float kVidaPuntos = 0.8f;      // "+N" is read, then out of the way
constexpr float kSubidaPuntos = 60.0f;   // canvas units it rises
constexpr float kVidaFogonazo = 0.06f;   // three or four frames: a flash, not a lamp
constexpr float kVidaDolor = 0.6f;       // the red glow after a hit
constexpr float kSaludBaja = 0.3f;       // of the maximum: the edges pulse below it
constexpr float kSacudida = 0.18f;       // world units off at a blast ...
constexpr float kTiempoSacudida = 0.25f; // ... for a quarter of a second
constexpr float kGrosorBorde = 90.0f;    // canvas units of glow at each edge
constexpr float kAlcanceMira = 1.15f;    // the aim marker's distance ahead of the hero
constexpr float kMargenFlecha = 0.55f;   // world units inside the view's edge
constexpr int kOrdenNube = 26, kOrdenAnillo = 19, kOrdenMira = 21, kOrdenFlecha = 40;
// The alpha is a puff's opacity at birth; actualizarNubes scales it down to nothing.
const Color kBlanco{1, 1, 1, 0.9f};
const Color kFogonazo{1, 0.9f, 0.45f, 0.95f};
const Color kAnillo{0.45f, 0.85f, 1, 0.75f};
// The arrows use it as it is, opaque; the edges take only its red, green and blue and work out
// their own alpha each frame.
const Color kRojo{0.85f, 0.05f, 0.05f, 1};
const Color kOro{1, 0.86f, 0.3f, 1};
}  // namespace

// Makes a hidden sprite under this object. The size and colour are left to the caller: the flash
// gets them once in start, the puffs on every update.
EfectosPartida::Nube EfectosPartida::crearNube(const char* nombre, int orden) {
    GameObject& o = Engine::get().createObject(nombre, &gameObject());
    Nube n;
    n.obj = &o;
    n.sr = &o.addComponent<SpriteRenderer>("fx_puff", orden);
    o.setActive(false);
    return n;
}

void EfectosPartida::start() {
    for (Nube& n : nubes_) n = crearNube("Nube", kOrdenNube);
    fogonazo_ = crearNube("Fogonazo", kOrdenNube);
    fogonazo_.sr->setColor(kFogonazo);
    fogonazo_.sr->setSize({0.55f, 0.55f});
    // The reference to the pointer matters: it fills the array's own slots, which
    // actualizarFlechas reuses from then on.
    for (SpriteRenderer*& f : flechas_) {
        GameObject& o = Engine::get().createObject("FlechaTirador", &gameObject());
        f = &o.addComponent<SpriteRenderer>("fx_arrow", kOrdenFlecha);
        f->setSize({0.5f, 0.5f});
        f->setColor(kRojo);
        o.setActive(false);
    }
    if (lienzo) {
        // The edge glow: bottom, top, left, right; the art fades away from its bottom edge.
        const ui::Place lados[4] = {
            {{0.5f, 0}, {0, 0}, {4000, kGrosorBorde}, Vec2{0.5f, 0}},
            {{0.5f, 1}, {0, 0}, {4000, kGrosorBorde}, Vec2{0.5f, 1}},
            {{0, 0.5f}, {0, 0}, {kGrosorBorde, 4000}, Vec2{0, 0.5f}},
            {{1, 0.5f}, {0, 0}, {kGrosorBorde, 4000}, Vec2{1, 0.5f}},
        };
        const char* nombres[4] = {"BordeAbajo", "BordeArriba", "BordeIzquierda", "BordeDerecha"};
        // The order of the strips is relied on later: actualizarBordes gives 0 and 1 the full glow
        // and dims 2 and 3. They start with alpha 0, so nothing shows until a hit or low health.
        for (int i = 0; i < 4; ++i) {
            GameObject& b = ui::makeImage(*lienzo, nombres[i], lados[i], i < 2 ? "fx_edge" : "white",
                                          Color{kRojo.r, kRojo.g, kRojo.b, 0});
            bordes_[static_cast<std::size_t>(i)] = b.getComponent<Image>();
            // The strips lie over the canvas edges, so they must not take touches meant for the
            // controls.
            bordes_[static_cast<std::size_t>(i)]->raycastTarget = false;
        }
        if (bordes_[1]) bordes_[1]->transform().setLocalScale({1, -1, 1});
        for (Puntos& p : puntos_) {
            GameObject& o = ui::makeText(*lienzo, "PuntosGanados", ui::Place::at({0, 0}, {0, 0}, {160, 50}),
                                         "", 34, TextAlign::MiddleCenter, kOro);
            p.obj = &o;
            p.rt = o.getComponent<RectTransform>();
            p.texto = o.getComponent<Text>();
            p.texto->setFontStyle(FontStyle::Bold);
            o.setActive(false);
        }
    }
    // The callbacks capture this, so they must not outlive the component; onDisable removes them.
    Feedback::muerte = [this](Vec2 pos, int puntos) { muerte(pos, puntos); };
    Feedback::disparo = [this](Vec2 boca, float rot) { disparo(boca, rot); };
    Feedback::explosion = [this](Vec2 pos) { explosion(pos); };
    listo_ = true;
}

// The listo_ test keeps an instance that never reached the end of start from clearing callbacks it
// did not set.
void EfectosPartida::onDisable() {
    if (listo_) Feedback::quitarTodo();
    listo_ = false;
}

// Tried on each lateUpdate until pers is set, so it does not matter whether this start or the
// controller's awake runs first. A filled salud_ marks the work as done.
void EfectosPartida::prepararPersonaje() {
    GameObject* pj = ControladorNivel1::pers;
    if (!pj || salud_) return;
    salud_ = pj->getComponent<CharacController>();
    if (Camera* cam = Camera::main()) camara_ = cam->getComponent<ControladorCamara>();
    if (GameObject* j = Engine::get().find("Fixed Joystick")) apuntado_ = j->getComponent<FixedJoystick>();
    pull_ = Engine::get().findObjectOfType<Pull>();
    // The ring stays flat under the hero; the marker turns with it (its child at its front).
    GameObject& anillo = Engine::get().createObject("AnilloHeroe", pj);
    anillo_ = &anillo.addComponent<SpriteRenderer>("fx_ring", kOrdenAnillo);
    anillo_->setSize({1.05f, 1.05f});
    anillo_->setColor(kAnillo);
    GameObject& mira = Engine::get().createObject("MarcaApuntado", pj);
    mira.transform().setLocalPosition({kAlcanceMira, 0, 0});
    mira_ = &mira.addComponent<SpriteRenderer>("fx_arrow", kOrdenMira);
    mira_->setSize({0.32f, 0.32f});
    mira_->setColor(Color{1, 1, 1, 0.85f});
    mira.setActive(false);
}

// Slots are handed out in turn, so when kills come faster than puffs fade, the oldest puff is
// moved to the new place and starts over. Puffs and labels have separate counters, because a kill
// without points uses only a puff.
void EfectosPartida::muerte(Vec2 pos, int puntos) {
    Nube& n = nubes_[static_cast<std::size_t>(siguienteNube_)];
    siguienteNube_ = (siguienteNube_ + 1) % kNubes;
    n.obj->transform().setPosition(Vec3{pos, 0});
    n.vida = kVidaNube;
    n.obj->setActive(true);
    if (puntos <= 0 || !lienzo) return;
    Puntos& p = puntos_[static_cast<std::size_t>(siguientePuntos_)];
    siguientePuntos_ = (siguientePuntos_ + 1) % kPuntos;
    // The world position is kept, not a canvas one, so the label stays over the place of the kill
    // while the camera moves.
    p.pos = pos;
    p.vida = kVidaPuntos;
    p.texto->setText("+" + std::to_string(puntos));
    p.obj->setActive(true);
}

// All shots share one sprite: a new shot moves it and restarts its 0.06 s, so faster fire keeps it
// lit. The rotation is not used.
void EfectosPartida::disparo(Vec2 boca, float) {
    fogonazo_.obj->transform().setPosition(Vec3{boca, 0});
    fogonazo_.vida = kVidaFogonazo;
    fogonazo_.obj->setActive(true);
}

// The shake is the same wherever the blast happens, and nothing shakes until prepararPersonaje has
// found the camera.
void EfectosPartida::explosion(Vec2) {
    if (camara_) camara_->sacudir(kSacudida, kTiempoSacudida);
}

void EfectosPartida::actualizarNubes(float dt) {
    for (Nube& n : nubes_) {
        if (n.vida <= 0) continue;
        n.vida -= dt;
        if (n.vida <= 0) {
            n.obj->setActive(false);
            continue;
        }
        // Halfway, with 0.175 s left, t is 0.5: the puff is 0.6 + 0.45 = 1.05 units wide and its
        // alpha is 0.9 * 0.5 = 0.45.
        const float t = 1 - n.vida / kVidaNube;  // 0 → 1
        const float lado = 0.6f + 0.9f * t;
        n.sr->setSize({lado, lado});
        n.sr->setColor(Color{kBlanco.r, kBlanco.g, kBlanco.b, kBlanco.a * (1 - t)});
    }
    if (fogonazo_.vida > 0) {
        fogonazo_.vida -= dt;
        if (fogonazo_.vida <= 0) fogonazo_.obj->setActive(false);
    }
}

// With no camera or canvas the lives are not counted down either, so labels wait instead of
// expiring.
void EfectosPartida::actualizarPuntos(float dt) {
    Camera* cam = Camera::main();
    if (!cam || !lienzo) return;
    const UiRect raiz = RectTransform::rootBounds(*lienzo);
    for (Puntos& p : puntos_) {
        if (p.vida <= 0) continue;
        p.vida -= dt;
        if (p.vida <= 0) {
            p.obj->setActive(false);
            continue;
        }
        const float t = 1 - p.vida / kVidaPuntos;
        const Vec2 c = cam->worldToCanvas(p.pos);
        // Canvas coordinates are taken relative to the root's corner. The label starts 30 units
        // above the kill and ends 90 above it; at t = 0.5 it is at 60.
        p.rt->anchoredPosition = {c.x - raiz.x, c.y - raiz.y + 30 + kSubidaPuntos * t};
        Color col = kOro;
        // Opaque for the first 60% of its life (0.48 s), then a straight fade that reaches 0 at
        // the end: t = 0.8 gives 0.5.
        col.a = t < 0.6f ? 1 : 1 - (t - 0.6f) / 0.4f;
        p.texto->setColor(col);
    }
}

void EfectosPartida::actualizarBordes(float dt) {
    if (!salud_) return;
    const float h = salud_->health;
    // A negative saludAntes_ stands for no earlier reading, so the first frame cannot pass for a
    // hit. Each further loss of health restarts the glow in full, and healing only moves the
    // reference.
    if (saludAntes_ >= 0 && h < saludAntes_) dolor_ = kVidaDolor;
    saludAntes_ = h;
    dolor_ = std::max(0.0f, dolor_ - dt);
    pulso_ += dt;
    float a = 0.75f * dolor_ / kVidaDolor;
    // Below 30% of the maximum (under 30 of 100) the edges swing between 0.25 and 0.45, about once
    // every 1.26 s. Taking the larger value lets a fresh hit, near 0.75, stand out before it sinks
    // back into the pulse. At zero health the pulse stops.
    if (h > 0 && h < salud_->maximo * kSaludBaja)
        a = std::max(a, 0.25f + 0.2f * (0.5f + 0.5f * std::sin(pulso_ * 5.0f)));
    for (std::size_t i = 0; i < bordes_.size(); ++i) {
        if (!bordes_[i]) continue;
        // The side strips are plain: fainter, so the corners do not double up.
        bordes_[i]->setColor(Color{kRojo.r, kRojo.g, kRojo.b, i < 2 ? a : a * 0.35f});
    }
}

void EfectosPartida::actualizarFlechas() {
    Camera* cam = Camera::main();
    GameObject* pj = ControladorNivel1::pers;
    std::size_t usadas = 0;
    if (cam && pj && pull_) {
        const WorldRect v = cam->viewRect();
        const Vec2 centro = pj->transform().position().xy();
        for (ComportamientoRange* r : pull_->getRangeUsados()) {
            // When there are more shooters out of view than arrows, the first in the pull's order
            // get them, not the nearest.
            if (usadas >= flechas_.size()) break;
            const Vec2 p = r->transform().position().xy();
            if (p.x >= v.minX && p.x <= v.maxX && p.y >= v.minY && p.y <= v.maxY) continue;
            // Where the line from the hero to the shooter leaves the view, a little inside.
            const Vec2 d = p - centro;
            // t is the fraction of the way from hero to shooter, cut to the nearest side crossed.
            // With the hero at 0, the view ending at x = 5 and a shooter at x = 10, t = (5 - 0.55)
            // / 10 = 0.445 and the arrow sits at 4.45. The strict signs also avoid dividing by
            // zero.
            float t = 1;
            if (d.x > 0) t = std::min(t, (v.maxX - kMargenFlecha - centro.x) / d.x);
            if (d.x < 0) t = std::min(t, (v.minX + kMargenFlecha - centro.x) / d.x);
            if (d.y > 0) t = std::min(t, (v.maxY - kMargenFlecha - centro.y) / d.y);
            if (d.y < 0) t = std::min(t, (v.minY + kMargenFlecha - centro.y) / d.y);
            SpriteRenderer* f = flechas_[usadas++];
            // A hero standing inside the margin can make t negative; the clamp then puts the arrow
            // on the hero instead of behind it.
            f->transform().setPosition(Vec3{centro + d * std::max(0.0f, t), 0});
            f->transform().setRotation(Vec2::angleDeg(d));
            f->gameObject().setActive(true);
        }
    }
    // Hides the arrows left from earlier frames; with no hero, camera or pull usadas is 0, so all
    // of them go.
    for (std::size_t i = usadas; i < flechas_.size(); ++i)
        if (flechas_[i]->gameObject().activeSelf()) flechas_[i]->gameObject().setActive(false);
}

// prepararPersonaje goes first so the edges, arrows and marker can work in the same frame the hero
// is found.
void EfectosPartida::lateUpdate() {
    if (!listo_) return;
    prepararPersonaje();
    const float dt = Time::deltaTime();
    actualizarNubes(dt);
    actualizarPuntos(dt);
    actualizarBordes(dt);
    actualizarFlechas();
    if (mira_ && apuntado_) {
        const Vec2 a = apuntado_->direction();
        // Tilts of 0.1 or less count as a stick at rest, and a dead hero shows no marker even if
        // the stick is still held.
        const bool apunta = a.length() > 0.1f && salud_ && salud_->health > 0;
        if (mira_->gameObject().activeSelf() != apunta) mira_->gameObject().setActive(apunta);
    }
}

}  // namespace lapida
