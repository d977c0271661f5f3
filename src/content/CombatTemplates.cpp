#include "content/CombatTemplates.h"

#include "content/CombatValues.h"
#include "content/RunTemplates.h"
#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/DestruirLapida.h"
#include "enemies/EnemyAmmo.h"
#include "enemies/IniCanvas.h"
#include "enemies/RangeEnemyAI.h"
#include "enemies/RotateZombie.h"
#include "platform/pathfinding/Seeker.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collider3D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFactory.h"
#include "localization/LocalizedText.h"
#include "player/BalaExplosiva.h"
#include "player/ControlBala0.h"
#include "player/ExplosionBala.h"
#include "player/Lanzallamas.h"
#include "player/disparo.h"

namespace lapida::content {
using namespace combate;

namespace {

// Draw order of the fight, over the floor and under the HUD.
constexpr int kOrdenRalentizacion = 1;
constexpr int kOrdenLapida = 8;
constexpr int kOrdenRange = 10;
constexpr int kOrdenBalas = 15;
constexpr int kOrdenLlama = 19;
constexpr int kOrdenFuego = 25;
constexpr int kOrdenBarra = 30;
// The pause draws over the run's HUD canvas.
constexpr int kOrdenCanvasPausa = 50;

SpriteRenderer& sprite(GameObject& o, const char* name, int order, Vec2 size = {}) {
    auto& sr = o.addComponent<SpriteRenderer>(name, order);
    if (size != Vec2{}) sr.setSize(size);
    return sr;
}

// A bullet's art (w x h pixels at 64 per unit) at its drawing scale.
Vec2 tamBala(int w, int h) {
    return Vec2{static_cast<float>(w), static_cast<float>(h)} * (kEscalaDibujoBalas / 64.0f);
}

// Shots are moved by setting their position; a kinematic body lets their trigger meet the
// static walls.
void cuerpoDeBala(GameObject& o, float radio) {
    auto& rb = o.addComponent<Rigidbody2D>();
    rb.bodyType = BodyType::Kinematic;
    auto& col = o.addComponent<CircleCollider2D>();
    col.radius = radio;
    col.isTrigger = true;
}

}  // namespace

Prefab balaTemplate() {
    return {"Bala0", [](GameObject& o) {
                o.setTag("weapon");
                o.setLayer(layers::Bullet);
                sprite(o, "bullet_normal", kOrdenBalas, tamBala(12, 24));
                cuerpoDeBala(o, kRadioBala);
                o.addComponent<ControlBala0>().velocidad = kVelocidadBala;
            }};
}

Prefab balaExplosivaTemplate() {
    return {"BalaExplosiva", [](GameObject& o) {
                o.setTag("weapon");
                o.setLayer(layers::Bullet);
                auto& sr = sprite(o, "bullet_explosive", kOrdenBalas, tamBala(20, 32));
                cuerpoDeBala(o, kRadioBalaExplosiva);
                auto& b = o.addComponent<BalaExplosiva>();
                b.velocidad = kVelocidadBalaExplosiva;
                b.explosion = explosionTemplate();
                b.sprite = &sr;
            }};
}

Prefab explosionTemplate() {
    return {"Explosion", [](GameObject& o) {
                o.setTag("explosion");
                // Not on the shots' layer: the blast must reach the character too.
                o.setLayer(layers::Default);
                auto& col = o.addComponent<CircleCollider2D>();
                col.radius = kRadioExplosion;
                col.isTrigger = true;
                auto& ex = o.addComponent<ExplosionBala>();
                ex.danoExplosion = kDanoExplosion;
                ex.fuego = fuegoExplosionTemplate();
                ex.vidaFuego = kVidaFuego;
            }};
}

Prefab fuegoExplosionTemplate() {
    return {"FuegoExplosion", [](GameObject& o) {
                sprite(o, "explosion_0", kOrdenFuego, {kRadioExplosion * 2, kRadioExplosion * 2});
                auto& anim = o.addComponent<Animator>();
                std::vector<std::string> frames;
                for (int i = 0; i < 6; ++i) frames.push_back("explosion_" + std::to_string(i));
                anim.addState("explotar", std::move(frames), 6 / kVidaFuego, false);
                anim.play("explotar");
            }};
}

Prefab lanzallamasTemplate() {
    return {"Lanzallamas", [](GameObject& o) {
                o.setTag("weapon");
                o.setLayer(layers::Bullet);
                // At the muzzle, pointing where the character faces.
                o.transform().setLocalPosition(Vec3{disparo::kBocaCanon, 0});
                sprite(o, "flame_0", kOrdenLlama);
                auto& anim = o.addComponent<Animator>();
                anim.addState("arder", {"flame_0", "flame_1", "flame_2"}, kFpsLlama, true);
                // Its own body keeps its contacts to itself: the character must not pick up or
                // be shot through its flame.
                o.addComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
                auto& col = o.addComponent<PolygonCollider2D>();
                col.points = {{0.1f, -kAnchoLlamaBoca / 2},
                              {kLargoLlama, -kAnchoLlamaPunta / 2},
                              {kLargoLlama, kAnchoLlamaPunta / 2},
                              {0.1f, kAnchoLlamaBoca / 2}};
                col.isTrigger = true;
                o.addComponent<Lanzallamas>().anim = &anim;
                o.setActive(false);
            }};
}

Prefab rangeEnemyTemplate() {
    return {"RangeEnemy", [](GameObject& o) {
                o.setTag("Enemy");
                o.setLayer(layers::Enemy);
                sprite(o, "ranged_walk_0", kOrdenRange);
                auto& anim = o.addComponent<Animator>();
                anim.addState("walk",
                              {"ranged_walk_0", "ranged_walk_1", "ranged_walk_2", "ranged_walk_3"},
                              6, true);
                anim.addState("aim", {"ranged_idle"}, 1, true);
                anim.bindBool("andar", "walk", "aim");
                anim.setBool("andar", true);
                EnemyBody body = addEnemyBody(o, kMasaRange, kArrastreRange, kRadioRange);
                auto& ai = o.addComponent<RangeEnemyAI>();
                ai.speed = kFuerzaRange;
                ai.nextWaipointDistance = kAlcanceWaypointRange;
                ai.rotateZombie = body.rot;
                ai.seeker = body.seeker;
                ai.rb = body.rb;
                auto& cr = o.addComponent<ComportamientoRange>();
                cr.ai = &ai;
                cr.rot = body.rot;
                cr.anim = &anim;
                cr.timeToShoot = kTimeToShoot;
                cr.shootDistance = kShootDistance;
                cr.puntuacion = kPuntosRange;
            }};
}

Prefab balaEnemigaTemplate() {
    return {"BalaEnemiga", [](GameObject& o) {
                o.setTag("EnemyAmmo");
                // A layer of their own, which the shooters' sight ray skips: a shooter is not
                // blinded by its own bullet on its way out.
                o.setLayer(layers::EnemyBullet);
                sprite(o, "bullet_enemy", kOrdenBalas, tamBala(20, 20));
                cuerpoDeBala(o, kRadioBalaEnemiga);
                o.addComponent<EnemyAmmo>().velocidad = kVelocidadBalaEnemiga;
            }};
}

Prefab lapidaTemplate() {
    return {"Lapida", [](GameObject& o) {
                sprite(o, "tombstone", kOrdenLapida);
                // No rigid body: the grave and its slowing area are static trigger areas of their
                // own, so each hears only its own contacts.
                auto& dig = o.addComponent<CircleCollider2D>();
                dig.radius = kRadioCavar;
                dig.isTrigger = true;
                auto& dig3 = o.addComponent<BoxCollider3D>();
                dig3.size = {kLado3DLapida, kLado3DLapida, 1};
                dig3.isTrigger = true;

                GameObject& salida = Engine::get().createObject("SalidaZombies", &o);
                salida.transform().setLocalPosition(Vec3{kSalidaLapida, 0});

                GameObject& lento = Engine::get().createObject("Ralentizacion", &o);
                lento.setTag("ralentizacion");
                lento.setLayer(kCapaRalentizacion);
                sprite(lento, "slow_area", kOrdenRalentizacion,
                       {kRadioRalentizacion * 2, kRadioRalentizacion * 2});
                auto& area = lento.addComponent<CircleCollider2D>();
                area.radius = kRadioRalentizacion;
                area.isTrigger = true;

                auto& l = o.addComponent<ControladorLapida>();
                l.tiempomin = kTiempoMinLapida;
                l.tiempomax = kTiempoMaxLapida;
                l.enemigos = kEnemigosLapida;
                l.pos = &salida;
                l.ralentizacion = &lento;
                l.maxEscalaRalentizacion = kMaxEscalaRalentizacion;
            }};
}

Prefab barraLapidaTemplate() {
    return {"BarraLapida", [](GameObject& o) {
                o.transform().setLocalScale({kEscalaBarraLapida, kEscalaBarraLapida, 1});
                // The fill's natural length is 1.5 units; the grave scales it by contador / 20,
                // so the longest countdown draws it at (tiempomax - 1) / 20 of that.
                const float largo = 1.5f * static_cast<float>(kTiempoMaxLapida - 1) / 20.0f;
                const float alto = 0.25f * 0.5f;
                GameObject& fondo = Engine::get().createObject("Fondo", &o);
                fondo.transform().setLocalPosition({-largo / 2 - 0.03f, 0, 0});
                sprite(fondo, "tombstone_bar_back", kOrdenBarra, {largo + 0.06f, alto + 0.06f});
                GameObject& relleno = Engine::get().createObject("Relleno", &o);
                relleno.transform().setLocalPosition({-largo / 2, 0, 0});
                sprite(relleno, "tombstone_bar_fill", kOrdenBarra + 1);
            }};
}

Prefab tumbaViejaTemplate() {
    return {"TumbaVieja", [](GameObject& o) {
                auto& sr = sprite(o, "tombstone", kOrdenLapida);
                sr.setColor({0.62f, 0.62f, 0.66f, 1});
                auto& col = o.addComponent<CircleCollider2D>();
                col.radius = kRadioCavar;
                col.isTrigger = true;
                o.addComponent<DestruirLapida>();
            }};
}

Prefab panelPausaTemplate() {
    return {
        "MenuPausa", [](GameObject& o) {
            o.setLayer(layers::UI);
            o.addComponent<RectTransform>();
            auto& lienzo = o.addComponent<Canvas>();
            lienzo.sortingOrder = kOrdenCanvasPausa;
            lienzo.fillScreen = true;  // the control in the real corner, the dimming edge to edge
            auto& menu = o.addComponent<MenuPausa>();

            GameObject& boton = ui::makeImage(
                o, "BotonPausa",
                ui::Place::at({1, 1}, kPosBotonPausa, {kLadoBotonPausa, kLadoBotonPausa}),
                "icon_pause");
            boton.addComponent<Button>().onClick.subscribe(menu, [&menu] { menu.pausar(); });

            // The panel covers the whole screen, so while it shows nothing behind it (the
            // sticks, the pause control) takes a press.
            GameObject& panel =
                ui::makeImage(o, "PanelPausa", ui::Place::fill(), "", {0, 0, 0, kOscuridadPausa});
            GameObject& ventana =
                ui::makeImage(panel, "Ventana", ui::Place::centre({0, 0}, kTamPanelPausa), "panel");
            ui::makeLocalizedText(ventana, "Titulo",
                                  ui::Place::at({0.5f, 1}, {0, -60}, {kTamPanelPausa.x - 40, 80}),
                                  "PAUSE_TITLE", 48, TextAlign::MiddleCenter, Color::white(), "Pausa");
            GameObject& seguir = ui::makeLocalizedButton(
                ventana, "BotonContinuar", ui::Place::centre({0, -20}, {380, 84}), "PAUSE_RESUME", 32, "Continuar");
            seguir.getComponent<Button>()->onClick.subscribe(menu, [&menu] { menu.continuar(); });
            GameObject& salir = ui::makeLocalizedButton(
                ventana, "BotonSalir", ui::Place::centre({0, -125}, {380, 84}), "PAUSE_EXIT", 32, "Salir");
            // Leaving loses the run: asked once more, on a panel over the window.
            GameObject& confirmar =
                ui::makeImage(ventana, "ConfirmarSalir", ui::Place::fill(), "panel");
            ui::makeLocalizedText(confirmar, "Pregunta",
                                  ui::Place::at({0.5f, 1}, {0, -80}, {kTamPanelPausa.x - 40, 110}),
                                  "RUN_PAUSE_CONFIRM_EXIT", 34, TextAlign::MiddleCenter, Color::white(),
                                  "¿Salir? La partida se pierde.");
            GameObject& si = ui::makeLocalizedButton(confirmar, "BotonSalirSi",
                                                     ui::Place::centre({0, -40}, {380, 84}),
                                                     "RUN_PAUSE_CONFIRM_YES", 32);
            GameObject& no = ui::makeLocalizedButton(confirmar, "BotonSalirNo",
                                                     ui::Place::centre({0, -140}, {380, 84}),
                                                     "RUN_PAUSE_CONFIRM_NO", 32);
            confirmar.setActive(false);
            salir.getComponent<Button>()->onClick.subscribe(menu, [&confirmar] { confirmar.setActive(true); });
            si.getComponent<Button>()->onClick.subscribe(menu, [&menu] { menu.salir(); });
            no.getComponent<Button>()->onClick.subscribe(menu, [&confirmar] { confirmar.setActive(false); });
            seguir.getComponent<Button>()->onClick.subscribe(menu, [&confirmar] { confirmar.setActive(false); });
            menu.menuPausa = &panel;
        }};
}

void armarPersonaje(GameObject& personaje) {
    auto& arma = personaje.addComponent<disparo>();
    GameObject& llama = Engine::get().instantiate(lanzallamasTemplate(), &personaje);
    arma.Lanzallamas = &llama;
}

void installCombatTemplates(Pull& pull) {
    pull.lapida = lapidaTemplate();
    pull.bala0 = balaTemplate();
    pull.balaExplosiva = balaExplosivaTemplate();
    pull.balaEnemiga = balaEnemigaTemplate();
    pull.rangeEnemy = rangeEnemyTemplate();
    // The character's shots act only on enemies and walls: sparing them every other overlap
    // (each other, the character they leave from, its shield, items, slowing areas) changes no
    // outcome and keeps a crowded fight cheap.
    for (int capa :
         {layers::Bullet, layers::Player, layers::Shield, layers::Pickup, layers::Trigger})
        Physics2D::ignoreLayerCollision(layers::Bullet, capa);
    // Enemy bullets fly through enemies, each other and the character's shots whatever they
    // hear, so they need not hear them.
    for (int capa : {layers::Enemy, layers::EnemyBullet, layers::Bullet})
        Physics2D::ignoreLayerCollision(layers::EnemyBullet, capa);
    // The slowing areas slow the character and stop enemy bullets (a trigger an enemy bullet
    // enters sends it back). At the zombie cap they grow over most of a room; meeting every
    // zombie in it would cost a crowded frame thousands of overlaps for nothing.
    for (int capa = 0; capa < layers::kCount; ++capa)
        if (capa != layers::Player && capa != layers::EnemyBullet)
            Physics2D::ignoreLayerCollision(kCapaRalentizacion, capa);
}

void installCombatHud(GameObject& canvas) {
    if (auto* ini = canvas.getComponent<IniCanvas>()) ini->barraLapida = barraLapidaTemplate();
    canvas.engine().instantiate(panelPausaTemplate());
}

}  // namespace lapida::content
