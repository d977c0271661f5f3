// The items on the map: the clock's freeze, the bombs' clearing, the life orb's run, and the
// spawner that drops them from the owned upgrades and the table.
#include <gtest/gtest.h>

#include <cmath>

#include "content/PickupTemplates.h"
#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "core/RunStats.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "enemies/GeneracionEnemigos.h"
#include "pickups/Bomba.h"
#include "pickups/RecuentoRecogidas.h"
#include "pickups/controladorVida.h"
#include "pickups/generadorPowerUps.h"
#include "run/ControladorNivel1.h"
#include "pickups/pararTiempo.h"
#include "pickups/puntuacionEscena.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/CharacController.h"
#include "profile/ObtencionDatosTienda.h"
#include "sound/gamePlaySoundController.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

// Enemies that remember whether the world froze them.
struct EsqueletoEspia : ComportamientoEsqueleto {
    // Set and cleared by the overrides below, which still call the base class, so the enemy
    // behaves as usual while the test watches it.
    bool congelado = false;
    void VelACero() override {
        congelado = true;
        ComportamientoEsqueleto::VelACero();
    }
    void Restaurar() override {
        congelado = false;
        ComportamientoEsqueleto::Restaurar();
    }
};
struct RangeEspia : ComportamientoRange {
    bool congelado = false;
    void VelACero() override {
        congelado = true;
        ComportamientoRange::VelACero();
    }
    void Restaurar() override {
        congelado = false;
        ComportamientoRange::Restaurar();
    }
};

class PickupsTest : public testing::GameFixture {
  protected:
    // Builds the smallest world that the items act on: score keeper, enemy pool, character and
    // enemy generator. No physics runs here; tests deliver a touch by hand through tocar().
    void SetUp() override {
        // Singletons of an earlier test's engine are gone with it.
        puntuacionEscena::pE = nullptr;
        gamePlaySoundController::instance = nullptr;
        MenuPausa::isPaused = false;
        GameFixture::SetUp();
        RunStats::reset();
        keeper = &engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
        pull = &engine.createObject("Pull").addComponent<Pull>();
        // The pool's prefabs are replaced by the spies. mundoCongelado() and mundoEnMarcha() cast
        // pool members to the spy types without a check, so these two must go on producing them.
        pull->esqueleto = {"Esqueleto", [](GameObject& z) {
                               z.setTag("Enemy");
                               z.addComponent<EsqueletoEspia>();
                           }};
        pull->rangeEnemy = {"Range", [](GameObject& z) {
                                z.setTag("Enemy");
                                z.addComponent<RangeEspia>();
                            }};
        pull->lapida = {"Lapida", [](GameObject& l) { l.addComponent<ControladorLapida>(); }};
        pull->maxNumRange = 10;
        personaje = &engine.createObject("Personaje(Clone)");
        personaje->setTag("Player");
        toque = &personaje->addComponent<CircleCollider2D>();
        toque->isTrigger = true;
        gen = &engine.createObject("GeneradorEnemigos").addComponent<GeneracionEnemigos>();
        // With its spawning off, the generator adds nothing and enemy counts are exactly what
        // enJuego() asked for. It stays in the scene because the clock switches its `reloj` flag.
        gen->generateEnemy = gen->generateRange = gen->generateLapida = false;
        gen->pull = pull;
        frames(1);
    }
    // Takes enemies out of the pool, which puts them in its lists of used ones. Those lists are
    // what the bombs empty and what the freeze checks walk through.
    void enJuego(int zombies, int range, int lapidas) {
        for (int i = 0; i < zombies; ++i) pull->sacarPullEsque({5, 5, 0}, 0);
        for (int i = 0; i < range; ++i) pull->sacarPullRange({6, 6, 0}, 0);
        for (int i = 0; i < lapidas; ++i) pull->sacarPullLapida({7, 7, 0});
    }
    bool mundoCongelado() const {
        // The generator's flag is true while the world runs and false while it is frozen. With no
        // enemies in play, this flag is all that the check rests on.
        bool todo = !gen->reloj;
        for (auto* z : pull->esqueUsados) todo = todo && static_cast<EsqueletoEspia*>(z)->congelado;
        for (auto* r : pull->rangeUsados) todo = todo && static_cast<RangeEspia*>(r)->congelado;
        for (auto* l : pull->lapidasUsadas) todo = todo && !l->encendido;
        return todo;
    }
    // Not the negation of mundoCongelado(): in a half-frozen world both return false, so a freeze
    // or release that misses one enemy fails either way.
    bool mundoEnMarcha() const {
        bool todo = gen->reloj;
        for (auto* z : pull->esqueUsados)
            todo = todo && !static_cast<EsqueletoEspia*>(z)->congelado;
        for (auto* r : pull->rangeUsados) todo = todo && !static_cast<RangeEspia*>(r)->congelado;
        for (auto* l : pull->lapidasUsadas) todo = todo && l->encendido;
        return todo;
    }
    // What the physics does when the character walks into an item: every component hears it.
    void tocar(GameObject& item) {
        for (auto& c : item.components()) c->onTriggerEnter2D(*toque);
    }
    // Overwrites the template's duration before the new clock has seen a frame. The returned
    // component dies with its object, so a test that waits for the end keeps a Ref to the object.
    pararTiempo& reloj(int segundos) {
        GameObject& o = engine.instantiate(content::relojTemplate(), Vec3{3, 3, 0});
        auto* p = o.getComponent<pararTiempo>();
        p->segundos = segundos;
        return *p;
    }

    puntuacionEscena* keeper = nullptr;
    Pull* pull = nullptr;
    GameObject* personaje = nullptr;
    CircleCollider2D* toque = nullptr;
    GeneracionEnemigos* gen = nullptr;
};

TEST_F(PickupsTest, ClockFreezesTheWorldForSegundosPlusOneSecond) {
    enJuego(2, 1, 1);
    pararTiempo& p = reloj(8);
    // The Ref turns false once the object is destroyed, which lets the end of the test ask about a
    // clock that may be gone.
    Ref<GameObject> obj = &p.gameObject();
    frames(1);
    ASSERT_TRUE(mundoEnMarcha());
    tocar(p.gameObject());
    EXPECT_TRUE(p.listo);
    EXPECT_TRUE(mundoCongelado());
    EXPECT_EQ(RunStats::current().pickups.clock, 1);
    for (auto* c : obj->getComponents<Collider2D>())
        EXPECT_FALSE(c->enabled()) << "it cannot be taken twice";
    // With segundos = 8 the freeze lasts 9 s. The two checks sit on either side of that, at 8.9 s
    // and 9.1 s after the touch.
    seconds(8.9f);
    EXPECT_TRUE(mundoCongelado());
    ASSERT_TRUE(obj);
    seconds(0.2f);
    EXPECT_TRUE(mundoEnMarcha());
    EXPECT_FALSE(obj) << "the clock goes when the freeze ends";
}

TEST_F(PickupsTest, AClockLeftAloneVanishesButATakenOneFinishesItsFreeze) {
    Ref<GameObject> solo = &reloj(8).gameObject();
    pararTiempo& tarde = reloj(8);
    Ref<GameObject> obj = &tarde.gameObject();
    // The second clock is touched at 11 s, one second before an untouched one goes. At 12.5 s the
    // first is gone and the second still holds the freeze, which lasts until 20 s; the last check
    // comes at 20.5 s.
    seconds(11.0f);
    tocar(tarde.gameObject());
    seconds(1.5f);
    EXPECT_FALSE(solo) << "12 s on the map";
    ASSERT_TRUE(obj) << "a running freeze is not cut by the map time";
    EXPECT_FALSE(gen->reloj);
    seconds(8.0f);
    EXPECT_FALSE(obj);
    EXPECT_TRUE(gen->reloj);
}

TEST_F(PickupsTest, TwoOverlappingClocksWhicheverEndsFirstUnfreezes) {
    enJuego(3, 0, 0);
    pararTiempo& a = reloj(8);
    pararTiempo& b = reloj(8);
    Ref<GameObject> objA = &a.gameObject(), objB = &b.gameObject();
    frames(1);
    tocar(a.gameObject());
    // Counting from the first touch, clock a ends at 9 s and clock b, taken at 3 s, at 12 s. The
    // checks fall at 8.9 s, 9.2 s and 12.2 s, so the world is already running for the last three
    // seconds of b.
    seconds(3.0f);
    tocar(b.gameObject());
    EXPECT_TRUE(mundoCongelado());
    seconds(5.9f);
    EXPECT_TRUE(mundoCongelado());
    seconds(0.3f);
    EXPECT_FALSE(objA);
    EXPECT_TRUE(objB);
    EXPECT_TRUE(mundoEnMarcha()) << "the first clock's end unfreezes everything";
    seconds(3.0f);
    EXPECT_FALSE(objB);
    EXPECT_TRUE(mundoEnMarcha());
    EXPECT_EQ(RunStats::current().pickups.clock, 2);
}

TEST_F(PickupsTest, BombsClearTheirKindWithPointsAfterTheBlast) {
    struct Caso {
        const char* nombre;
        Prefab plantilla;
        // A zombie is worth 1 point, a ranged enemy 2 and a tombstone 5: 3 + 4 = 7 for the first
        // two kinds, 10 for the tombstones and 17 for everything.
        int puntos;  // with 3 zombies, 2 ranged enemies and 2 tombstones in play
        int quedanZombies, quedanRange, quedanLapidas;
    };
    const Caso casos[] = {
        {"lapidas", content::bombaLapidasTemplate(), 10, 3, 2, 0},
        {"materia", content::bombaMateriaTemplate(), 7, 0, 0, 2},
        {"total", content::bombaTotalTemplate(), 17, 0, 0, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // Each case starts from a map emptied of what the previous bomb spared, and the score is
        // set to zero after that.
        pull->quitarZombies();
        pull->quitarRange();
        pull->limpiarLapida();
        enJuego(3, 2, 2);
        keeper->puntos = 0;
        GameObject& o = engine.instantiate(k.plantilla, Vec3{2, 2, 0});
        Ref<GameObject> bomba = &o;
        frames(1);
        tocar(o);
        // The first look is at 0.1 s, before the blast, and the next at 0.2 s, after it. The later
        // pair, at 1.1 s and 1.3 s, brackets the moment when the bomb object disappears.
        seconds(0.1f);
        EXPECT_EQ(keeper->puntos, 0) << "the blast takes 0.15 s to reach";
        EXPECT_EQ(pull->esqueUsados.size(), 3u);
        seconds(0.1f);
        EXPECT_EQ(keeper->puntos, k.puntos);
        EXPECT_EQ(static_cast<int>(pull->esqueUsados.size()), k.quedanZombies);
        EXPECT_EQ(static_cast<int>(pull->rangeUsados.size()), k.quedanRange);
        EXPECT_EQ(static_cast<int>(pull->lapidasUsadas.size()), k.quedanLapidas);
        seconds(0.9f);
        ASSERT_TRUE(bomba);
        seconds(0.2f);
        EXPECT_FALSE(bomba) << "gone 1.2 s after it went off";
    }
    EXPECT_EQ(RunStats::current().pickups.bombs, 3);
}

TEST_F(PickupsTest, ABombTouchedAgainClearsAgainAndOnAnEmptyMapScoresNothing) {
    GameObject& o = engine.instantiate(content::bombaMateriaTemplate(), Vec3{2, 2, 0});
    frames(1);
    tocar(o);
    seconds(0.3f);
    EXPECT_EQ(keeper->puntos, 0);
    enJuego(2, 0, 0);
    // The second touch comes 0.3 s after the first, while the bomb object still exists. It clears
    // the two new zombies for 2 points, but the pick-up is counted only once.
    tocar(o);
    seconds(0.3f);
    EXPECT_EQ(keeper->puntos, 2);
    EXPECT_TRUE(pull->esqueUsados.empty());
    EXPECT_EQ(RunStats::current().pickups.bombs, 1) << "one bomb";
}

TEST_F(PickupsTest, ABombTakenAtTheEndOfItsTimeStillGoesOff) {
    GameObject& o = engine.instantiate(content::bombaTotalTemplate(), Vec3{2, 2, 0});
    frames(1);
    enJuego(4, 0, 0);
    // The touch comes about 11.9 s after the drop, so the blast lands near 12.07 s. A map time of
    // 12 s, such as the clock has, must not cut it off.
    seconds(11.9f);
    tocar(o);
    seconds(0.3f);
    EXPECT_EQ(keeper->puntos, 4);
}

TEST_F(PickupsTest, LifeOrbRunsInsideItsBoxOnlyWhileTheCharacterIsNear) {
    GameObject& o = engine.createObject("Vida");
    auto& orbe = o.addComponent<controladorVida>();
    orbe.distancia = 4;
    orbe.velocidad = 3;
    frames(1);
    // The speed is kept per frame and not per second: 3 units a second at 60 frames come to 0.05.
    EXPECT_FLOAT_EQ(orbe.speed, 3.0f / 60.0f);
    int destinos = 0;
    // 6000 frames are 100 s of game time. The character is moved along with the orb to 1.5 units
    // away, well inside the distance of 4, so the orb has a reason to keep running throughout.
    for (int i = 0; i < 6000; ++i) {
        personaje->transform().setPosition(o.transform().position() + Vec3{1.5f, 0, 0});
        const bool ibaAntes = orbe.ir;
        frames(1);
        destinos += ibaAntes ? 1 : 0;
        const Vec3 p = o.transform().position();
        // The position gets a small tolerance because it is reached by adding up float steps. The
        // target in `dir` is checked without one.
        ASSERT_GE(p.x, controladorVida::kMinX - 1e-4f);
        ASSERT_LE(p.x, controladorVida::kMaxX + 1e-4f);
        ASSERT_GE(p.y, controladorVida::kMinY - 1e-4f);
        ASSERT_LE(p.y, controladorVida::kMaxY + 1e-4f);
        ASSERT_GE(orbe.dir.x, controladorVida::kMinX);
        ASSERT_LE(orbe.dir.x, controladorVida::kMaxX);
        ASSERT_GE(orbe.dir.y, controladorVida::kMinY);
        ASSERT_LE(orbe.dir.y, controladorVida::kMaxY);
    }
    EXPECT_GT(destinos, 10) << "it keeps running from point to point";
    // 4.5 units is just beyond the distance of 4. The orb must then stay exactly where it is for
    // two seconds.
    personaje->transform().setPosition(o.transform().position() + Vec3{4.5f, 0, 0});
    const Vec3 quieto = o.transform().position();
    frames(120);
    EXPECT_EQ(o.transform().position(), quieto) << "the character is too far";
}

TEST_F(PickupsTest, ItemsTakenThroughTheShieldBubbleCountLikeTheCharacterTakesThem) {
    // Unlike the other tests here, this one needs real overlaps, so it adds a physics world and a
    // separate hero with a body instead of calling tocar().
    PhysicsWorld2D world;
    engine.addSystem(&world);
    GameObject& heroe = engine.createObject("Heroe");
    heroe.setTag("Player");
    heroe.addComponent<Rigidbody2D>();
    heroe.addComponent<CircleCollider2D>().radius = 0.38f;
    auto& cc = heroe.addComponent<CharacController>();
    heroe.addComponent<RecogidasPersonaje>();
    // A child of the hero, so a touch on the bubble can be traced back to the character. The
    // medkit accepts that route and the shield pick-up does not.
    GameObject& burbuja = engine.createObject("Shield", &heroe);
    burbuja.setTag("shield");
    auto& bc = burbuja.addComponent<CircleCollider2D>();
    bc.radius = 0.95f;
    bc.isTrigger = true;
    cc.health = 50;
    cc.curacionBotiquin = 30;
    // Within the bubble's reach, out of the body's.
    Ref<GameObject> botiquin = &engine.instantiate(content::botiquinTemplate(), Vec3{0.85f, 0, 0});
    Ref<GameObject> escudo = &engine.instantiate(content::escudoTemplate(), Vec3{-0.85f, 0, 0});
    // Besides the object surviving, this shows that the shield item still counts as available, so
    // the bubble's touch did not use it up.
    Ref<RecuentoRecogidas> vistoEscudo = escudo->getComponent<RecuentoRecogidas>();
    frames(3);
    EXPECT_FALSE(botiquin) << "the character takes a medkit the bubble touches";
    EXPECT_EQ(RunStats::current().pickups.medkit, 1);
    ASSERT_TRUE(escudo) << "the shield pick-up answers the character's own body only";
    EXPECT_TRUE(vistoEscudo->disponible());
    EXPECT_EQ(RunStats::current().pickups.shield, 0);
    // The world is a local variable and the engine outlives it, so it has to be taken out before
    // the test returns.
    engine.removeSystem(&world);
}

// ---- the spawner ----

class GeneradorTest : public PickupsTest {
  protected:
    // The base set-up comes first because it creates the character that generador() extends. The
    // shop component exists from here on, but it holds no test data until generador() fills it.
    void SetUp() override {
        PickupsTest::SetUp();
        tienda = &engine.createObject("ObtencionDatosTienda").addComponent<ObtencionDatosTienda>();
        tienda->warningInternet = &engine.createObject("Aviso");
        frames(1);
    }
    // Set the branch levels in `dj` before calling this: the weights and strengths are already
    // worked out when it returns. The table is loaded before the generator is installed, and no
    // download is involved.
    generadorPowerUps& generador(const char* tabla) {
        tienda->separateData(tabla);
        GameObject& ctl = engine.createObject("Controller");
        auto& g = content::instalarGeneradorPowerUps(ctl);
        // As in a map scene: the character is made after "Controller", so its set-up runs later.
        cc = &personaje->addComponent<CharacController>();
        // What the run controller does once it has made the character.
        ControladorNivel1::conectarPowerUps(g, *personaje);
        // Runs the set-ups of the generator and the character. The spawn timer starts here too, so
        // about 1/60 s of its first period has passed on return.
        frames(1);
        return g;
    }
    // Counts exact matches. Instantiated objects carry "(Clone)" after the prefab's name, so
    // callers must include it.
    int enMapa(std::string_view nombre) const {
        int n = 0;
        for (GameObject* o : engine.allObjects()) n += o->name() == nombre;
        return n;
    }
    CharacController* cc = nullptr;
    ObtencionDatosTienda* tienda = nullptr;
};

TEST_F(GeneradorTest, StrengthsReachTheCharacterAfterItsOwnSetUp) {
    // Medkit level 2 takes weight and strength from B2, not B1, and also brings the full heal; the
    // other three branches use their first row.
    dj->RamaB = 2;
    dj->RamaEs = 1;
    dj->RamaR = 1;
    dj->RamaV = 1;
    generadorPowerUps& g = generador(
        R"({"t":{"B1":[1,500,30,"b1"],"B2":[1,550,35,"b2"],"R1":[1,250,6,"r1"],"Es1":[1,300,7,"s1"],"V1":[1,450,11,"v1"]}})");
    EXPECT_TRUE(cc->curacionCompleta) << "not cleared by the character's set-up";
    EXPECT_EQ(cc->curacionBotiquin, 35);
    EXPECT_EQ(cc->shieldTime, 7);
    EXPECT_EQ(cc->curacionVida, 11);
    EXPECT_EQ(g.tiempoReloj, 6);
    // The shield adds 300 at index 0, the clock 250 at index 1, the medkit 550 at index 6 and the
    // life orb 450 at index 7. The entries between repeat the previous sum, and the last one
    // closes the list.
    EXPECT_EQ(g.posibilidadesAcumuladas,
              (std::vector<int>{300, 550, 550, 550, 550, 550, 1100, 1550, 1550, 10001}));
    EXPECT_TRUE(g.isInvoking("generateObj"));
}

TEST_F(GeneradorTest, WeightsOfTenThousandDropOnEveryAttemptAwayFromTheCharacter) {
    dj->RamaEs = 1;
    personaje->transform().setPosition(Vec3{0, 0, 0});
    // The shield sits at index 0 with a weight of 10000, so all the sums reach 10000 from the
    // start. The B1 row has no effect because its branch is not owned.
    generadorPowerUps& g = generador(R"({"t":{"B1":[1,1,1,"b1"],"Es1":[1,10000,5,"s1"]}})");
    // Together with the frame inside generador() this is about 2.92 s, just short of the 3 s
    // period; the next step goes past it.
    seconds(2.9f);
    EXPECT_EQ(enMapa("EscudoObj(Clone)"), 0);
    seconds(0.2f);
    ASSERT_EQ(enMapa("EscudoObj(Clone)"), 1) << "the first drop comes one period after the start";
    // Calling the method directly skips the timer. One timed drop and 200 forced ones make 201, so
    // no attempt may give up for want of a valid place.
    for (int i = 0; i < 200; ++i) g.generateObj();
    EXPECT_EQ(enMapa("EscudoObj(Clone)"), 201);
    for (GameObject* o : engine.allObjects()) {
        if (o->name() != "EscudoObj(Clone)") continue;
        const Vec3 p = o->transform().position();
        // Items land on whole coordinates from -tamMapa to tamMapa - 1: the upper end is
        // exclusive, the lower one is not.
        EXPECT_EQ(p.x, std::floor(p.x));
        EXPECT_EQ(p.y, std::floor(p.y));
        EXPECT_GE(p.x, -g.tamMapaX);
        EXPECT_LE(p.x, g.tamMapaX - 1);
        EXPECT_GE(p.y, -g.tamMapaY);
        EXPECT_LE(p.y, g.tamMapaY - 1);
        // The character was placed at the origin above, so the distance to Vec3{} is the distance
        // to the character.
        EXPECT_GE(static_cast<int>(Vec3::distance(p, Vec3{})), g.distanciaPowerUps);
    }
}

TEST_F(GeneradorTest, EachClockDroppedFreezesForTheTableTime) {
    dj->RamaR = 2;
    generadorPowerUps& g = generador(R"({"t":{"B1":[1,1,1,"b1"],"R2":[1,10000,8,"r2"]}})");
    for (int i = 0; i < 50; ++i) g.generateObj();
    int relojes = 0;
    for (GameObject* o : engine.allObjects()) {
        if (o->name() != "Reloj(Clone)") continue;
        ++relojes;
        // The value comes from the strength cell of R2 and has to reach each dropped object,
        // because a clock reads its own segundos when it is touched.
        EXPECT_EQ(o->getComponent<pararTiempo>()->segundos, 8);
    }
    // The running sums are 0, 10000, 10000 and so on. A draw of exactly 0 would answer index 0,
    // the shield, which is not owned here, so one attempt without a clock is tolerated.
    EXPECT_GE(relojes, 49);
}

TEST_F(GeneradorTest, NothingDropsWhilePaused) {
    dj->RamaEs = 1;
    generadorPowerUps& g = generador(R"({"t":{"B1":[1,1,1,"b1"],"Es1":[1,10000,5,"s1"]}})");
    // The flag is checked inside generateObj itself, so direct calls are held back as well. After
    // the pause one call gives one item: the 50 held-back attempts are not made up for.
    MenuPausa::isPaused = true;
    for (int i = 0; i < 50; ++i) g.generateObj();
    EXPECT_EQ(enMapa("EscudoObj(Clone)"), 0);
    MenuPausa::isPaused = false;
    g.generateObj();
    EXPECT_EQ(enMapa("EscudoObj(Clone)"), 1);
}

TEST_F(GeneradorTest, ANewPlayerNeverSeesAnItem) {
    // A weight of 10000 in the table counts for nothing while the branch level is 0. The loop at
    // the end looks for clones of each prefab the generator knows, not just the medkit.
    generadorPowerUps& g = generador(R"({"t":{"B1":[1,10000,30,"b1"]}})");
    for (int i = 0; i < 3000; ++i) g.generateObj();
    for (const Prefab& p : g.objetos) EXPECT_EQ(enMapa(p.name + "(Clone)"), 0) << p.name;
}

TEST_F(GeneradorTest, ABadCellMeansNoDropsThisRun) {
    dj->RamaEs = 1;
    // The counter is reset before generador(), since the error is logged while the configuration
    // is being worked out in there.
    Log::resetCounts();
    // The bare word cinco makes this text invalid as JSON, yet the 9000 beside it still arrives.
    // The table reader therefore does not reject the whole text, and the fault only shows when the
    // strength is turned into a number.
    generadorPowerUps& g = generador(R"({"t":{"B1":[1,1,1,"b1"],"Es1":[1,9000,cinco,"s1"]}})");
    EXPECT_FALSE(g.isInvoking("generateObj"));
    EXPECT_EQ(g.posibilidadesObjetos[0], 9000);
    EXPECT_EQ(Log::errorCount(), 1);
    // Ten seconds would cover three periods of the spawn timer, enough to show that it was not
    // started.
    seconds(10);
    EXPECT_EQ(enMapa("EscudoObj(Clone)"), 0);
}

}  // namespace
}  // namespace lapida
