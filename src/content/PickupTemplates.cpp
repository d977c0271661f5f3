#include "content/PickupTemplates.h"

#include <string>

#include "pickups/Bomba.h"
#include "pickups/ColisionadorBolas.h"
#include "pickups/ObjetoGenerico.h"
#include "pickups/RecuentoRecogidas.h"
#include "pickups/controladorVida.h"
#include "pickups/generadorPowerUps.h"
#include "pickups/pararTiempo.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "player/CharacController.h"

namespace lapida::content {

namespace {

// ---- the spawner ----
// 20 draws a minute: with the whole tree about nine items a minute, one every six or seven s.
constexpr float kTiempoRefresco = 3.0f;
// Drops land on whole-unit spots in [-10, 9] x [-10, 9]: the walkable square of both maps.
constexpr int kTamMapaX = 10;
constexpr int kTamMapaY = 10;
// Never at the character's feet, still close enough to be worth a detour.
constexpr int kDistanciaPowerUps = 4;

// ---- items ----
// Seconds on the map: long enough to cross a room for it, short enough that the map never fills.
constexpr int kVidaItem = 12;
// The life orb runs away, so it stays a little longer.
constexpr int kVidaOrbe = 15;
// An untaken clock goes like any other item.
constexpr int kVidaReloj = 12;
// The pick-up area matches the 0.75-unit picture.
constexpr float kRadioItem = 0.4f;
// Items draw over zombies (10) and under the character (20); a bomb's blast over everything.
constexpr int kOrdenItem = 15;
constexpr int kOrdenExplosion = 25;
// The blast's six frames play out in 0.75 s of the bomb's 1.2 s.
constexpr float kFpsExplosion = 8.0f;
// The orb starts running when the character comes this close.
constexpr int kDistanciaOrbe = 4;
// 3 units/s against the character's 4.5: a short chase, not a hopeless one.
constexpr int kVelocidadOrbe = 3;
// The clock's freeze and tick stand out over the run's sounds.
constexpr float kVolumenReloj = 0.8f;

void baseItem(GameObject& o, const char* sprite, int vida) {
    o.setLayer(layers::Pickup);
    auto& sr = o.addComponent<SpriteRenderer>();
    sr.setSprite(sprite);
    sr.setSortingOrder(kOrdenItem);
    auto& col = o.addComponent<CircleCollider2D>();
    col.radius = kRadioItem;
    col.isTrigger = true;
    if (vida > 0) o.addComponent<ObjetoGenerico>().timeToDestroy = vida;
}

void contado(GameObject& o, RecuentoRecogidas::Tipo tipo) {
    o.addComponent<RecuentoRecogidas>().tipo = tipo;
}

template <class B>
Prefab bomba(const char* nombre, const char* sprite) {
    return {nombre, [sprite](GameObject& o) {
                baseItem(o, sprite, kVidaItem);
                auto& anim = o.addComponent<Animator>();
                anim.addState("idle", {sprite}, 1, true);
                std::vector<std::string> blast;
                for (int i = 0; i < 6; ++i) blast.push_back("explosion_" + std::to_string(i));
                anim.addState("explota", blast, kFpsExplosion, false);
                anim.bindBool("play", "explota", "idle");
                anim.play("idle");
                contado(o, RecuentoRecogidas::Tipo::Bomba);
                auto& b = o.addComponent<B>();
                b.estadoExplosion = "explota";
                b.ordenExplosion = kOrdenExplosion;
            }};
}

}  // namespace

Prefab escudoTemplate() {
    return {"EscudoObj", [](GameObject& o) {
                baseItem(o, "pickup_shield", kVidaItem);
                o.addComponent<shieldObj>();
                contado(o, RecuentoRecogidas::Tipo::Escudo);
            }};
}

Prefab relojTemplate() {
    return {"Reloj", [](GameObject& o) {
                o.setTag("Reloj");
                baseItem(o, "pickup_clock", 0);
                auto& sonido = o.addComponent<AudioSource>();
                sonido.clip = pararTiempo::kSonidoCongelar;
                sonido.volume = kVolumenReloj;
                auto& reloj = o.addComponent<pararTiempo>();
                reloj.timeToDestroy = kVidaReloj;
                reloj.sonido = &sonido;
                contado(o, RecuentoRecogidas::Tipo::Reloj);
            }};
}

Prefab bombaLapidasTemplate() {
    return bomba<BombaLapidas>("BombaLapidas", "pickup_bomb1");
}
Prefab bombaMateriaTemplate() {
    return bomba<BombaMateria>("BombaMateria", "pickup_bomb2");
}
Prefab bombaTotalTemplate() {
    return bomba<BombaTotal>("BombaTotal", "pickup_bomb3");
}

Prefab combustibleTemplate() {
    return {"Combustible", [](GameObject& o) {
                o.setTag("combustible");
                baseItem(o, "pickup_fuel", kVidaItem);
                contado(o, RecuentoRecogidas::Tipo::Combustible);
            }};
}

Prefab botiquinTemplate() {
    return {"Botiquin", [](GameObject& o) {
                o.setTag("botiquin");
                baseItem(o, "pickup_medkit", kVidaItem);
                contado(o, RecuentoRecogidas::Tipo::Botiquin);
            }};
}

Prefab vidaTemplate() {
    return {"Vida", [](GameObject& o) {
                o.setTag("vida");
                baseItem(o, "pickup_life_orb", kVidaOrbe);
                // Moved by code: a kinematic body carries its trigger along.
                o.addComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
                auto& mov = o.addComponent<controladorVida>();
                mov.distancia = kDistanciaOrbe;
                mov.velocidad = kVelocidadOrbe;
                o.addComponent<ColisionadorBolas>();
                contado(o, RecuentoRecogidas::Tipo::Vida);
            }};
}

Prefab municionExplosivaTemplate() {
    return {"MunicionExplosiva", [](GameObject& o) {
                o.setTag("municionExplosiva");
                baseItem(o, "pickup_explosive_ammo", kVidaItem);
                contado(o, RecuentoRecogidas::Tipo::MunicionExplosiva);
            }};
}

std::vector<Prefab> powerUpTemplates() {
    return {escudoTemplate(),       relojTemplate(),      bombaLapidasTemplate(),
            bombaMateriaTemplate(), bombaTotalTemplate(), combustibleTemplate(),
            botiquinTemplate(),     vidaTemplate(),       municionExplosivaTemplate()};
}

generadorPowerUps& instalarGeneradorPowerUps(GameObject& controller) {
    auto& g = controller.addComponent<generadorPowerUps>();
    g.objetos = powerUpTemplates();
    g.tiempoRefresco = kTiempoRefresco;
    g.tamMapaX = kTamMapaX;
    g.tamMapaY = kTamMapaY;
    g.distanciaPowerUps = kDistanciaPowerUps;
    return g;
}

}  // namespace lapida::content
