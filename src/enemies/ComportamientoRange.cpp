/*
 * Decides each frame whether a shooter walks, reloads or fires, and carries that out. update()
 * first has comprobarEstado() choose the action from distance and a sight ray, then acts on it
 * through the movement AI, the rotation component and disparar(). The reload timer links the two:
 * disparar() sets it, update() runs it down, and comprobarEstado() allows a shot once it reaches
 * zero. Freezing stops the whole cycle through activo, and Restaurar() resumes it with the speed
 * saved in awake().
 */
#include "enemies/ComportamientoRange.h"

#include "core/RunStats.h"
#include "enemies/EnemyAmmo.h"
#include "enemies/RangeEnemyAI.h"
#include "enemies/RotateZombie.h"
#include "pickups/puntuacionEscena.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Animator.h"
#include "run/Pull.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {
namespace {
// Every layer but the enemies': a shooter neither sees itself nor is blinded by its own kind.
constexpr std::uint32_t kMascaraVista =
    kAllLayers & ~layerBit(layers::Enemy) & ~layerBit(layers::EnemyBullet);
}  // namespace

void ComportamientoRange::awake() {
    if (ai) velanterior = ai->speed;
}

// The timer starts at zero, so the first shot needs no reload once the character is in range and
// in sight.
void ComportamientoRange::start() {
    character = Engine::get().find("Personaje(Clone)");
    if (ai) ai->target = character;
    actualTimeToShoot = 0;
    puntu = puntuacionEscena::pE;
}

bool ComportamientoRange::esVisible(const GameObject& o) {
    return o.compareTag("Player") || o.compareTag("shield") || o.compareTag("weapon");
}

void ComportamientoRange::update() {
    if (!activo || !character) return;
    // When the sight ray meets nothing the frame ends here: the timer does not run and the walking
    // flags stay as they were.
    if (!comprobarEstado(*character)) return;
    const float dt = Time::deltaTime();
    switch (currentAction) {
        case acciones::Cargando:
            actualTimeToShoot -= dt;
            if (rot) rot->rotateToTarget(*character);
            if (ai) ai->andar = false;
            break;
        case acciones::Andando:
            if (ai) ai->andar = true;
            // Reloading goes on while walking. After a shot with timeToShoot at 1.5, two seconds
            // of walking leave the timer at -0.5, so it fires as soon as it has a clear line
            // again.
            actualTimeToShoot -= dt;
            break;
        case acciones::Disparando:
            if (rot) rot->rotateToTarget(*character);
            if (ai) ai->andar = false;
            disparar();
            break;
    }
    // Set after the switch, so the animation follows this frame's decision and not the previous
    // one.
    if (anim && ai) anim->setBool("andar", ai->andar);
}

bool ComportamientoRange::comprobarEstado(const GameObject& objetivo) {
    const Vec2 yo = transform().position().xy();
    const Vec2 el = objetivo.transform().position().xy();
    const float d = Vec2::distance(el, yo);
    // Out of range needs no ray at all. A character at exactly shootDistance still counts as
    // within range.
    if (d > shootDistance) {
        currentAction = acciones::Andando;
        return true;
    }
    // The first thing along the line to the character: looked for up to the character first
    // (whatever is in the way, or the character itself, lies within that), and along the whole
    // line only when that finds nothing. An unbounded ray crosses the whole map and its crowd.
    const Vec2 hacia = (el - yo).normalized();
    RaycastHit2D hit = Physics2D::raycast(yo, hacia, d, kMascaraVista);
    if (!hit) hit = Physics2D::raycast(yo, hacia, INFINITY, kMascaraVista);
    const GameObject* primero = hit ? hit.gameObject() : nullptr;
    if (!primero) return false;
    if (esVisible(*primero))
        currentAction = actualTimeToShoot <= 0 ? acciones::Disparando : acciones::Cargando;
    else
        currentAction = acciones::Andando;
    return true;
}

void ComportamientoRange::disparar() {
    if (auto* s = gamePlaySoundController::instance) s->disparoPistola();
    const Vec3 p = transform().position();
    const Vec2 dir = character ? (character->transform().position().xy() - p.xy()).normalized()
                               : transform().right();
    // The bullet's rotation and its travel come from the same direction, so it points where it
    // flies. The pool may be absent or return no bullet; the reload restarts either way.
    if (pull)
        if (EnemyAmmo* b = pull->sacarPullBalaEnemiga(p, RotateZombie::facingAngle(dir)))
            b->setDir(dir);
    actualTimeToShoot = timeToShoot;
    RunStats::current().rangedShots++;
}

// Clearing activo makes update() return at once, so the reload timer stands still during a freeze
// as well.
void ComportamientoRange::VelACero() {
    if (ai) ai->speed = 0;
    if (rot) rot->active = false;
    activo = false;
}

void ComportamientoRange::Restaurar() {
    if (ai) ai->speed = velanterior;
    if (rot) rot->active = true;
    activo = true;
}

void ComportamientoRange::entrarPull() {
    if (pull) pull->meterPullRangeEnemy(this);
}

void ComportamientoRange::salirPull(Vec3 pos, float r) {
    transform().setPosition(pos);
    transform().setRotation(r);
    Restaurar();
}

}  // namespace lapida
