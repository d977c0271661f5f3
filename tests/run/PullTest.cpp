/*
 * Checks the object pool: how it is stocked, how objects pass between its free and used lists, how
 * clear-outs score, and how the difficulty level follows the number of zombies in use. The fixture
 * builds a small pool with lambdas as prefabs and runs a frame, so the stock stands ready when a
 * test body starts. The fixture's tests then take and return objects and read the pool's public
 * lists. The level table and the queue test need no scene; the queue is compared step by step with
 * a std::deque.
 */
#include "run/Pull.h"

#include "enemies/ComportamientoEsqueleto.h"
#include "enemies/ComportamientoRange.h"
#include "enemies/ControladorLapida.h"
#include "pickups/puntuacionEscena.h"
#include "enemies/EnemyAmmo.h"
#include "player/BalaExplosiva.h"
#include "player/ControlBala0.h"

#include <algorithm>
#include <deque>
#include <functional>
#include "support/GameFixture.h"

namespace lapida {
namespace {

class PullTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        keeper = &engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
        GameObject& o = engine.createObject("Pull");
        pull = &o.addComponent<Pull>();
        pull->esqueleto = {"Esqueleto", [](GameObject& z) { z.addComponent<ComportamientoEsqueleto>(); }};
        pull->rangeEnemy = {"Range", [](GameObject& z) { z.addComponent<ComportamientoRange>(); }};
        pull->lapida = {"Lapida", [](GameObject& z) { z.addComponent<ControladorLapida>(); }};
        pull->bala0 = {"Bala", [](GameObject& b) { b.addComponent<ControlBala0>(); }};
        // The stock is kept small so that a few takes reach the edges: three takes empty the
        // zombies and the fourth has to grow the pool.
        pull->numeroEsquePull = 3;
        pull->numeroRangePull = 1;
        pull->numeroLapidasPull = 2;
        pull->numeroBalas0Pull = 1;
        pull->maxPrio = 5;
        // The cap is one above the ranged stock of 1, so the second take must grow the pool and
        // the third must be refused.
        pull->maxNumRange = 2;
        frames(1);
    }
    puntuacionEscena* keeper = nullptr;
    Pull* pull = nullptr;
};

TEST_F(PullTest, StockIsBuiltInactiveWithIdsAndPriorities) {
    ASSERT_EQ(pull->esqueLibres.size(), 3u);
    EXPECT_TRUE(pull->esqueUsados.empty());
    for (auto* z : pull->esqueLibres) {
        EXPECT_FALSE(z->gameObject().activeSelf());
        EXPECT_EQ(z->gameObject().name(), "Esqueleto(Clone)");
        EXPECT_GE(z->prioridad, 0);
        EXPECT_LT(z->prioridad, 5);
        EXPECT_EQ(z->pull, pull);
    }
    ASSERT_EQ(pull->lapidasLibres.size(), 2u);
    EXPECT_EQ(pull->lapidasLibres[0]->idLapida, 0);
    EXPECT_EQ(pull->lapidasLibres[1]->idLapida, 1);
    // Two takes use up ids 0 and 1; the third finds the free list empty, so a tombstone is made
    // and must get id 2, not start again at 0.
    for (int i = 0; i < 3; ++i) pull->sacarPullLapida({});
    EXPECT_EQ(pull->lapidasUsadas.back()->idLapida, 2) << "ids go on for tombstones made later";
}

TEST_F(PullTest, TakeIsFifoPlacesAndGrowsByOneWhenEmpty) {
    // Noted before the take, which removes it from the front of the free list.
    auto* first = pull->esqueLibres.front();
    auto* z = pull->sacarPullEsque({1, 2, 0}, 45);
    EXPECT_EQ(z, first);
    EXPECT_TRUE(z->gameObject().activeSelf());
    EXPECT_EQ(z->transform().position(), (Vec3{1, 2, 0}));
    EXPECT_FLOAT_EQ(z->transform().rotation(), 45);
    pull->sacarPullEsque({}, 0);
    pull->sacarPullEsque({}, 0);
    ASSERT_TRUE(pull->esqueLibres.empty());
    // The fourth take meets an empty list. Four in use and none free shows that a single object
    // was made; growing by a batch would leave spares behind.
    auto* extra = pull->sacarPullEsque({3, 3, 0}, 0);
    EXPECT_EQ(pull->esqueUsados.size(), 4u);
    EXPECT_TRUE(pull->esqueLibres.empty()) << "grew by exactly one";
    EXPECT_TRUE(extra->gameObject().activeSelf());
    EXPECT_EQ(extra->transform().position(), (Vec3{3, 3, 0}));
    pull->meterPullEsque(first);
    EXPECT_EQ(pull->esqueLibres.back(), first) << "returned to the back";
}

TEST_F(PullTest, BulletTakeTurnsMinusNinetyDegrees) {
    auto* b = pull->sacarPullBala0({0, 0, 0}, 30);
    // The turn is taken off the angle asked for: 30 - 90 = -60. Zombies keep their angle as given.
    EXPECT_FLOAT_EQ(b->transform().rotation(), -60);
}

// Two hits in one step return an object twice; every pool must keep it once in its free list,
// or two later takes would hand out the same object.
TEST_F(PullTest, ReturningTwiceKeepsEveryFreeListClean) {
    // The fixture gives these two pools no prefab, so they get one here, before the takes below.
    pull->balaExplosiva = {"BalaExplosiva", [](GameObject& b) { b.addComponent<BalaExplosiva>(); }};
    pull->balaEnemiga = {"BalaEnemiga", [](GameObject& b) { b.addComponent<EnemyAmmo>(); }};
    // Hides the element types so that one loop can drive all the pools. Each give casts back to
    // the type its own row's take returned, so an object must go back through the row it came
    // from.
    struct Pool {
        const char* name;
        std::function<Pooleable*()> take;
        std::function<void(Pooleable*)> give;
        std::function<std::size_t(Pooleable*)> inFree;  // copies of it in the free list
    };
    // Both sides are compared as Pooleable addresses. The cast matters because a derived pointer
    // may differ from the pointer to its base part.
    auto count = [](const auto& libres, const void* o) {
        std::size_t n = 0;
        for (auto* x : libres) n += (static_cast<const Pooleable*>(x) == o);
        return n;
    };
    Pull& p = *pull;
    const Pool pools[] = {
        {"zombies", [&] { return p.sacarPullEsque({}, 0); },
         [&](Pooleable* o) { p.meterPullEsque(static_cast<ComportamientoEsqueleto*>(o)); },
         [&](Pooleable* o) { return count(p.esqueLibres, o); }},
        {"ranged", [&] { return p.sacarPullRange({}, 0); },
         [&](Pooleable* o) { p.meterPullRangeEnemy(static_cast<ComportamientoRange*>(o)); },
         [&](Pooleable* o) { return count(p.rangeLibres, o); }},
        {"tombstones", [&] { return p.sacarPullLapida({}); },
         [&](Pooleable* o) { p.meterPullLapida(static_cast<ControladorLapida*>(o)); },
         [&](Pooleable* o) { return count(p.lapidasLibres, o); }},
        {"bullets", [&] { return p.sacarPullBala0({}, 0); },
         [&](Pooleable* o) { p.meterPullBala0(static_cast<ControlBala0*>(o)); },
         [&](Pooleable* o) { return count(p.bala0Libres, o); }},
        {"explosive bullets", [&] { return p.sacarPullBalaExplosiva({}, 0); },
         [&](Pooleable* o) { p.meterPullBalaExplosiva(static_cast<BalaExplosiva*>(o)); },
         [&](Pooleable* o) { return count(p.balaExplosivaLibres, o); }},
        {"enemy bullets", [&] { return p.sacarPullBalaEnemiga({}, 0); },
         [&](Pooleable* o) { p.meterPullBalaEnemiga(static_cast<EnemyAmmo*>(o)); },
         [&](Pooleable* o) { return count(p.balasEnemigasLibres, o); }},
    };
    // With a bullet stock of 1, a list holding the object twice would hand it out as both x and y.
    // Two other zombies stand ahead of it in their queue, so there the count is what shows a
    // duplicate. The ranged cap of 2 leaves room for x and y because the first object has been
    // given back.
    for (const Pool& pool : pools) {
        Pooleable* a = pool.take();
        ASSERT_NE(a, nullptr) << pool.name;
        pool.give(a);
        pool.give(a);
        EXPECT_EQ(pool.inFree(a), 1u) << pool.name;
        Pooleable* x = pool.take();
        Pooleable* y = pool.take();
        EXPECT_NE(x, y) << pool.name << ": one object handed out twice";
    }
}

TEST_F(PullTest, RangedTakeStopsAtItsCap) {
    EXPECT_NE(pull->sacarPullRange({}, 0), nullptr);
    EXPECT_NE(pull->sacarPullRange({}, 0), nullptr) << "one below the cap still works (and grows)";
    // Read after the second take, so a spare made by the refused third take would show as a
    // difference. At the cap the take returns null, which callers must expect.
    std::size_t libres = pull->rangeLibres.size();
    EXPECT_EQ(pull->sacarPullRange({}, 0), nullptr);
    EXPECT_EQ(pull->rangeUsados.size(), 2u);
    EXPECT_EQ(pull->rangeLibres.size(), libres) << "nothing made at the cap";
}

TEST_F(PullTest, ClearOutsScoreByKind) {
    for (int i = 0; i < 3; ++i) pull->sacarPullEsque({}, 0);
    for (int i = 0; i < 2; ++i) pull->sacarPullLapida({});
    pull->sacarPullRange({}, 0);
    int calls = 0;
    // Zeroed after the takes, so only the clear-outs below count.
    keeper->puntos = 0;
    pull->limpiarZombies();
    // A zombie is worth 1, a tombstone 5 and a ranged enemy 2: 3 x 1 = 3, then 2 x 5 more makes
    // 13, then 1 x 2 makes 15.
    EXPECT_EQ(keeper->puntos, 3);
    pull->limpiarLapida();
    EXPECT_EQ(keeper->puntos, 13);
    pull->limpiarRange();
    EXPECT_EQ(keeper->puntos, 15);
    pull->limpiarZombies();
    EXPECT_EQ(keeper->puntos, 15) << "nothing in use, no points";
    (void)calls;
    for (int i = 0; i < 2; ++i) pull->sacarPullEsque({}, 0);
    // Empties the used list as a clear-out does, but gives no points.
    pull->quitarZombies();
    EXPECT_TRUE(pull->esqueUsados.empty());
    EXPECT_EQ(keeper->puntos, 15);
}

TEST_F(PullTest, SweepReturnsOnlyInactiveZombiesInUse) {
    auto* a = pull->sacarPullEsque({}, 0);
    auto* b = pull->sacarPullEsque({}, 0);
    pull->limpiarEsque();
    EXPECT_EQ(pull->esqueUsados.size(), 2u);
    // Switched off directly, not through the pool, so it stays listed as used until the sweep
    // finds it.
    a->gameObject().setActive(false);
    pull->limpiarEsque();
    ASSERT_EQ(pull->esqueUsados.size(), 1u);
    EXPECT_EQ(pull->esqueUsados[0], b);
}

TEST(PullDifficulty, HysteresisTable) {
    using C = Pull::Configuracion;
    struct Case {
        C from;
        std::size_t z;
        C to;
    };
    // Exactly 75 and exactly 125 keep whatever level was there. Below 75 gives alto, 76 to 124
    // medio and above 125 bajo, from any level, so a jump may skip medio, as alto with 200 does.
    const Case cases[] = {
        {C::alto, 75, C::alto},   {C::medio, 75, C::medio}, {C::bajo, 75, C::bajo},
        {C::alto, 76, C::medio},  {C::alto, 125, C::alto},  {C::medio, 125, C::medio},
        {C::bajo, 125, C::bajo},  {C::medio, 126, C::bajo}, {C::alto, 200, C::bajo},
        {C::bajo, 124, C::medio}, {C::medio, 74, C::alto},  {C::bajo, 10, C::alto},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pull::siguienteNivel(c.from, c.z), c.to) << static_cast<int>(c.from) << " with " << c.z;
}

TEST_F(PullTest, LevelChangeRaisesTheEventOnceAfterTheValueChanged) {
    std::vector<Pull::Configuracion> seen;
    // The handler reads the level while the event is being raised, so an event raised before the
    // value changed would record the old level.
    Pull::CambioDificultad.subscribe(this, [&] { seen.push_back(Pull::confiActual); });
    pull->esqueleto = {"Esqueleto", [](GameObject& z) { z.addComponent<ComportamientoEsqueleto>(); }};
    // All takes come before the next frame. Were the level worked out at each take, passing 76
    // would record medio first and the count of one would fail.
    for (int i = 0; i < 200; ++i) pull->sacarPullEsque({}, 0);
    frames(1);
    frames(1);
    // The handler holds a reference to the local vector, so it is removed before the ASSERT, which
    // may leave the test early.
    Pull::CambioDificultad.unsubscribe(this);
    ASSERT_EQ(seen.size(), 1u) << "straight from alto to bajo";
    EXPECT_EQ(seen[0], Pull::Configuracion::bajo);
}

// First in, first out across the ring's wrap and its growth, and a removal keeping the order.
TEST(PoolQueueTest, KeepsArrivalOrderThroughWrapGrowthAndRemoval) {
    PoolQueue<int> q;
    std::deque<int> ref;
    int n = 0;
    for (int round = 0; round < 40; ++round) {
        // Rounds add 3 to 9 values and take out 1 to 5, so the queue grows on the whole while its
        // front keeps moving. Round 6, for instance, adds 9 and removes 2.
        for (int i = 0; i < round % 7 + 3; ++i) {
            q.push_back(n);
            ref.push_back(n++);
        }
        for (int i = 0; i < round % 5 + 1 && !ref.empty(); ++i) {
            ASSERT_EQ(q.front(), ref.front());
            q.pop_front();
            ref.pop_front();
        }
        if (round % 9 == 4 && !ref.empty()) {
            // Values come from a counter that only rises, so this one occurs once and both
            // containers drop the same single element.
            const int gone = ref[ref.size() / 2];
            q.remove(gone);
            std::erase(ref, gone);
        }
        ASSERT_EQ(q.size(), ref.size());
        // Walks the whole queue with its iterators, so an order broken in the middle shows even
        // when both ends agree.
        ASSERT_TRUE(std::equal(q.begin(), q.end(), ref.begin(), ref.end())) << round;
        if (!ref.empty()) {
            EXPECT_EQ(q.back(), ref.back());
        }
    }
}

}  // namespace
}  // namespace lapida
