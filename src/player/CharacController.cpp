/*
 * Keeps the character's health, shield and pickups, and lets the shield objects react to what hits
 * them. Damage arrives through the collision and trigger callbacks, and intocable gates it: a hit
 * sets the flag and starts parpadeo, which clears it when the blinking ends unless a shield is up.
 * A shield holds the same flag until desactivarShield, called when its time runs out or its life
 * is spent. Code that changes health redraws the bar itself, while update watches for death and
 * counts the shield down.
 */
#include "player/CharacController.h"

#include <algorithm>

#include "run/ControladorNivel1.h"
#include "enemies/EnemyAmmo.h"
#include "enemies/GenericEnemy.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "player/ExplosionBala.h"
#include "profile/DatosJugador.h"
#include "sound/gamePlaySoundController.h"

namespace lapida {
namespace {
// Null when no sound controller exists, so callers test the result before playing anything.
gamePlaySoundController* sonido() { return gamePlaySoundController::instance; }
}  // namespace

void CharacController::start() {
    shieldDesapareciendo = false;
    // The health set before start becomes the maximum, and later healing is capped by it.
    maximo = health;
    // The bar is looked up once by its exact object name. If it isn't found, dibujarBarra does
    // nothing.
    if (GameObject* hb = Engine::get().find("Healthbar(Clone)")) barra = hb->getComponent<Image>();
    dibujarBarra();
    intocable = false;
    myRend = getComponent<SpriteRenderer>();
    // A see-through flicker: a red tint made the hero look like one of the red-clad shooters.
    danoColor = {1, 1, 1, 0.35f};
    colorNormal = {1, 1, 1, 1};
    haveShield = false;
    timeLeft = 0;
    if (shield) shield->setActive(false);
    curacionCompleta = false;
    if (DatosJugador::Dj) {
        if (DatosJugador::Dj->RamaV == 3) vidasParaGanarVida = 10;
        else if (DatosJugador::Dj->RamaV == 4) vidasParaGanarVida = 5;
    }
    llamado = false;
}

void CharacController::update() {
    // llamado makes the end of the run fire once, although health stays at zero in the following
    // frames.
    if (health <= 0 && !llamado) {
        if (controladorNivel) {
            controladorNivel->menuFinPartida();
            if (auto* s = sonido()) s->muerte();
            llamado = true;
        } else {
            // Once: the request stands until the scene changes, and a line every frame would
            // flood the log and the bug reports.
            Engine::get().loadScene("GameOver");
            Log::error("SceneManager no encontrado");
            llamado = true;
        }
    }
    if (haveShield) {
        timeLeft -= Time::deltaTime();
        // The warning blink takes 5 steps of 0.2 s, which fills the shield's last second. The flag
        // keeps update from starting the routine again each frame.
        if (timeLeft <= 1 && !shieldDesapareciendo) {
            shieldDesapareciendo = true;
            startRoutine(parpadeoEscudo());
        }
        if (timeLeft <= 0) desactivarShield();
    }
}

void CharacController::dibujarBarra() {
    if (!barra) return;
    Transform& t = barra->transform();
    // The width is measured against a fixed 100 rather than maximo: health 50 gives 0.5, and 105
    // after a raised maximum gives 1.05.
    t.setLocalScale({health / 100.0f, 1.0f, t.localScale().z});
}

// The flag is raised before anything else, so a second enemy touching in the same step does no
// damage. The enemy that hit is sent back to its pool.
void CharacController::toqueEnemigo(GameObject& enemy, bool conSonido) {
    if (intocable) return;
    intocable = true;
    health -= danoEsqueleto;
    if (conSonido)
        if (auto* s = sonido()) s->dano();
    if (health < 0) health = 0;
    dibujarBarra();
    if (auto* e = enemy.getComponent<GenericEnemy>()) e->entrarPull();
    startRoutine(parpadeo());
}

void CharacController::onCollisionEnter2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("Enemy")) toqueEnemigo(*c.gameObject, true);
}

// Contact that began while the character was untouchable raises no new enter event, so the hit
// lands here once the flag clears. This path plays no sound.
void CharacController::onCollisionStay2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("Enemy")) toqueEnemigo(*c.gameObject, false);
}

void CharacController::onTriggerEnter2D(Collider2D& other) {
    GameObject& o = other.gameObject();
    DatosJugador* dj = DatosJugador::Dj;
    if (o.compareTag("vida")) {
        health = std::min(maximo, health + static_cast<float>(curacionVida));
        if (dj && dj->RamaV >= 3) {
            vidasCogidasActuales += 1;
            // With a threshold of 5, every fifth pickup raises the maximum by 5 and restarts the
            // count. The healing above has already been capped at the old maximum.
            if (vidasCogidasActuales == vidasParaGanarVida) {
                vidasCogidasActuales = 0;
                maximo += 5;
            }
        }
        if (auto* s = sonido()) s->powerUp();
        dibujarBarra();
        Engine::get().destroy(&o);
    } else if (o.compareTag("botiquin")) {
        if (curacionCompleta) health = maximo;
        else health = std::min(maximo, health + static_cast<float>(curacionBotiquin));
        if (dj && dj->RamaB == 4) activateShield();
        if (auto* s = sonido()) s->powerUp();
        dibujarBarra();
        Engine::get().destroy(&o);
    } else if (o.compareTag("EnemyAmmo")) {
        auto* b = o.getComponent<EnemyAmmo>();
        // A bullet the shield bubble already stopped in this step never reaches the character.
        if (b && b->enLibres) return;
        // An untouchable character takes no damage, but the bullet is still used up and goes back
        // to its pool below.
        if (!intocable) {
            intocable = true;
            health = std::max(0.0f, health - danoBala);
            dibujarBarra();
            if (auto* s = sonido()) s->dano();
            startRoutine(parpadeo());
        }
        if (b) b->entrarPull();
    } else if (o.compareTag("explosion")) {
        if (intocable) return;
        intocable = true;
        int dano = 0;
        if (auto* ex = o.getComponent<ExplosionBala>()) dano = ex->danoExplosion;
        int ramaE = dj ? dj->RamaE : 0;
        // Levels 4 to 7 halve the damage in whole numbers, so 25 becomes 12. Without player data
        // the level counts as 0 and the damage is full.
        if (!(ramaE < 4 || ramaE == 8)) dano = dano / 2;
        health = std::max(0.0f, health - static_cast<float>(dano));
        if (auto* s = sonido()) s->dano();
        dibujarBarra();
        startRoutine(parpadeo());
    }
}

// Lasts 8 steps of 0.2 s, 1.6 s in all. Even steps show the faded colour and odd ones the normal
// one, so the last step, 7, leaves the character looking normal.
Routine CharacController::parpadeo() {
    for (int i = 0; i < 8; ++i) {
        if (myRend) myRend->setColor((i % 2 == 0) ? danoColor : colorNormal);
        co_await waitSeconds(0.2f);
    }
    // A shield raised during the blink keeps the character untouchable until it goes.
    if (!haveShield) intocable = false;
}

Routine CharacController::parpadeoEscudo() {
    SpriteRenderer* r = shield ? shield->getComponent<SpriteRenderer>() : nullptr;
    for (int i = 0; i < 5; ++i) {
        if (r) {
            Color c = r->color();
            // Flips between hidden and opaque: a sprite that starts opaque goes through 0, 1, 0,
            // 1, 0.
            c.a = (c.a == 0.0f) ? 1.0f : 0.0f;
            r->setColor(c);
        }
        co_await waitSeconds(0.2f);
    }
}

// Refills to the current maximum, including what pickups have added to it.
void CharacController::revivir() {
    health = maximo;
    dibujarBarra();
}

void CharacController::activateShield() {
    if (auto* s = sonido()) s->powerUp();
    intocable = true;
    haveShield = true;
    if (shield) shield->setActive(true);
    // The time is set, not added, so a second shield restarts the countdown instead of extending
    // it.
    timeLeft = static_cast<float>(shieldTime);
}

void CharacController::desactivarShield() {
    haveShield = false;
    if (shield) shield->setActive(false);
    intocable = false;
}

// Enabling restores full life and the starting colour. The character is searched for upwards, so
// this object has to sit on or below it.
void shieldSounds::onEnable() {
    shieldLife = shieldMaxLife;
    if (rendererAux) rendererAux->setColor(azul);
    character = gameObject().getComponentInParent<CharacController>();
}

void shieldSounds::onTriggerEnter2D(Collider2D& other) {
    GameObject& o = other.gameObject();
    if (o.compareTag("Enemy")) {
        if (auto* s = sonido()) s->energia();
        shieldLife -= 20;
    } else if (o.compareTag("EnemyAmmo")) {
        if (auto* s = sonido()) s->energiaPequena();
        shieldLife -= 10;
    } else {
        // Other contacts cost nothing and skip the checks below.
        return;
    }
    // From 60 life, one enemy leaves 40 and turns the shield red; two more bring it to 0 and end
    // it before its time is up.
    if (shieldLife <= 40 && rendererAux) rendererAux->setColor({1, 0, 0, 1});
    if (shieldLife <= 0 && character) character->desactivarShield();
}

// Returns the bullet to its pool at the shield, which CharacController's enLibres test relies on
// when both are touched in one step.
void Shield::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("EnemyAmmo"))
        if (auto* b = other.gameObject().getComponent<EnemyAmmo>()) b->entrarPull();
}

// Does the same for bullets that arrive as solid collisions rather than triggers.
void Shield::onCollisionEnter2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("EnemyAmmo"))
        if (auto* b = c.gameObject->getComponent<EnemyAmmo>()) b->entrarPull();
}

// Only the player can collect it. The pickup is destroyed even if that object has no
// CharacController.
void shieldObj::onTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (auto* cc = other.gameObject().getComponent<CharacController>()) cc->activateShield();
    Engine::get().destroy(&gameObject());
}

}  // namespace lapida
