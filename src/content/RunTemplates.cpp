/*
 * Describes the character, the melee zombie and the health bar as templates: a name and a function
 * that fits out a new, empty object. Each function adds the components, sets them from the shared
 * run values and links them by pointer to others of the same object, so no two copies share state.
 * Order matters inside them, since a component must exist before another can point to it. The
 * solid body of an enemy is built by a separate helper that hands its parts back for the caller to
 * link to its AI.
 */
#include "content/RunTemplates.h"

#include "content/CombatTemplates.h"
#include "content/RunValues.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/RotateZombie.h"
#include "enemies/ZombieAI.h"
#include "platform/audio/AudioSource.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/CharacController.h"
#include "player/Movimiento_personaje.h"

namespace lapida::content {
using namespace run;

Prefab personajeTemplate() {
    return {"Personaje", [](GameObject& o) {
                o.setTag("Player");
                o.setLayer(layers::Player);
                // Drawing orders: zombies at 10, the character at 20 and its bubble at 21, so a
                // crowd never hides the player.
                o.addComponent<SpriteRenderer>("character_idle_0", 20);
                auto& anim = o.addComponent<Animator>();
                anim.addState("idle", {"character_idle_0"}, 1, true);
                anim.addState("walk", {"character_walk_0", "character_walk_1", "character_walk_2", "character_walk_3"}, 10, true);
                anim.bindBool("andar", "walk", "idle");
                auto& rb = o.addComponent<Rigidbody2D>();
                rb.bodyType = BodyType::Dynamic;
                rb.mass = 1;
                rb.linearDrag = kArrastrePersonaje;
                // Without this, off-centre contacts would set the round body spinning and turn the
                // sprite with it.
                rb.freezeRotation = true;
                auto& col = o.addComponent<CircleCollider2D>();
                col.radius = kRadioPersonaje;
                // The tombstones' 3D trigger finds the character through this.
                auto& col3 = o.addComponent<SphereCollider3D>();
                // Same radius as the 2D circle above, so both kinds of contact agree on the
                // character's size.
                col3.radius = kRadioPersonaje;

                auto& mov = o.addComponent<Movimiento_personaje>();
                mov.anim = &anim;
                mov.velocidad = kVelocidad;
                // kDistanciaDash is not passed on: the length of a dash results from this push
                // together with the mass, the drag and the dash time. Changing one of those means
                // measuring the push again.
                mov.velocidadDash = kVelocidadDash;
                mov.tiempoEntreDashes = kTiempoEntreDashes;
                mov.tiempoDash = kTiempoDashInicial;
                auto& health = o.addComponent<CharacController>();
                armarPersonaje(o);

                // Made as a child of the character, so it moves along with it, but with a tag and
                // layer of its own so that contacts can tell the two apart.
                GameObject& bubble = Engine::get().createObject("Shield", &o);
                bubble.setTag("shield");
                bubble.setLayer(layers::Shield);
                auto& bsr = bubble.addComponent<SpriteRenderer>("shield_bubble", 21);
                // Twice the radius, 1.9 units across, so the bubble drawn matches the circle that
                // detects contacts.
                bsr.setSize({kRadioEscudo * 2, kRadioEscudo * 2});
                auto& bcol = bubble.addComponent<CircleCollider2D>();
                bcol.radius = kRadioEscudo;
                // A trigger reports contacts without pushing; a solid bubble would shove enemies
                // away and disturb the character's own body.
                bcol.isTrigger = true;
                auto& ss = bubble.addComponent<shieldSounds>();
                ss.rendererAux = &bsr;
                bubble.addComponent<Shield>();
                health.shield = &bubble;
            }};
}

// Call once on an object that has none of these parts yet. The pointers returned belong to the
// object and last as long as its components.
EnemyBody addEnemyBody(GameObject& o, float mass, float drag, float radius) {
    auto& rb = o.addComponent<Rigidbody2D>();
    rb.bodyType = BodyType::Dynamic;
    rb.mass = mass;
    rb.linearDrag = drag;
    rb.freezeRotation = true;
    // A second, trigger-only hit area per enemy would double a crowd's overlaps for nothing.
    auto& col = o.addComponent<CircleCollider2D>();
    col.radius = radius;
    // Bodies slide off walls and off each other: a crowd pressed into a corner flows round it
    // instead of locking solid on its own friction.
    col.friction = 0;
    // A braced list is evaluated left to right, so RotateZombie is added before Seeker.
    return {&rb, &o.addComponent<RotateZombie>(), &o.addComponent<Seeker>()};
}

Prefab zombieTemplate() {
    return {"Esqueleto", [](GameObject& o) {
                o.setTag("Enemy");
                o.setLayer(layers::Enemy);
                o.addComponent<SpriteRenderer>("zombie_walk_0", 10);
                auto& anim = o.addComponent<Animator>();
                anim.addState("walk", {"zombie_walk_0", "zombie_walk_1", "zombie_walk_2", "zombie_walk_3"}, 6, true);
                anim.play("walk");
                EnemyBody body = addEnemyBody(o, kMasaZombie, kArrastreZombie, kRadioZombie);
                auto& ai = o.addComponent<ZombieAI>();
                // A push, not a velocity: with mass 1 and drag 1.45 it settles near 2.8 units per
                // second, so tune the three together.
                ai.speed = kFuerzaZombie;
                ai.nextWaipointDistance = kAlcanceWaypoint;
                ai.rotateZombie = body.rot;
                ai.seeker = body.seeker;
                ai.rb = body.rb;
                auto& esq = o.addComponent<ComportamientoEsqueleto>();
                esq.ai = &ai;
                esq.rot = body.rot;
                esq.puntuacion = kPuntosZombie;
                // The AI and the behaviour point to each other; this half of the link has to wait
                // until the behaviour exists.
                ai.myEnemy = &esq;
            }};
}

Prefab healthbarTemplate() {
    return {"Healthbar", [](GameObject& o) {
                auto& rt = o.addComponent<RectTransform>();
                // With both anchors on one point, sizeDelta is the bar's real size, 300 by 26, and
                // not a margin around a stretched rect. The pivot on the left edge keeps that edge
                // in place if the width changes.
                rt.anchorMin = rt.anchorMax = {0, 1};
                rt.pivot = {0, 0.5f};
                rt.anchoredPosition = {0, 0};
                rt.sizeDelta = {300, 26};
                auto& img = o.addComponent<Image>();
                img.setSprite("healthbar_fill");
                img.raycastTarget = false;
            }};
}

}  // namespace lapida::content
